// The province and city lists of the online search: the JSON reader's order, the line
// limit, the 8-bit names and files that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TextConv.h"
#include "settings/RegionLists.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace {

class RegionListsTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder_.Path() + name;
        WriteText(path, text);
        return path;
    }

    TempFolder folder_;
};

std::vector<std::string> Ids(const std::vector<ProvinceEntry>& provinces) {
    std::vector<std::string> ids;
    for (const ProvinceEntry& province : provinces) {
        ids.push_back(province.id);
    }
    return ids;
}

TEST_F(RegionListsTest, ProvincesComeInTheReadersOrderWithNamesIn8BitText) {
    const std::string path = Write("states.dat",
                                   "{\r\n\"2\": \"天津\",\r\n\"10\": \"黑龙江\",\r\n"
                                   "\"1\": \"北京\"\r\n}\r\n");
    const std::vector<ProvinceEntry> provinces = LoadProvinces(path);
    EXPECT_EQ(Ids(provinces), (std::vector<std::string>{"1", "10", "2"}));
    ASSERT_EQ(provinces.size(), 3u);
    EXPECT_EQ(provinces[1].name, Utf8ToAnsi("黑龙江"));
}

TEST_F(RegionListsTest, CitiesAreGroupedByProvinceAndPickedByItsId) {
    const std::string path = Write("cities.dat",
                                   "{\"2\": {\"202\": \"河西\", \"201\": \"和平\"},\n"
                                   "\"10\": {\"1001\": \"哈尔滨\"},\n"
                                   "\"1\": {\"104\": \"海淀\", \"1010\": \"延庆\"}}\n");
    const std::vector<CityEntry> cities = LoadCities(path);
    std::vector<std::string> order;
    for (const CityEntry& city : cities) {
        order.push_back(city.provinceId + "/" + city.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1/1010", "1/104", "10/1001", "2/201", "2/202"}));
    EXPECT_EQ(CitiesOf(cities, 10), (std::vector<CityEntry>{{"10", "1001", Utf8ToAnsi("哈尔滨")}}));
    EXPECT_TRUE(CitiesOf(cities, 3).empty());
}

TEST_F(RegionListsTest, ReadingStopsAtTheFirstLineLongerThan254Bytes) {
    const std::string longName(250, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        // One line of 264 bytes: nothing is read.
        {"{\"1\": \"" + longName + "\", \"2\": \"b\"}", {}},
        // The long line and everything after it are left out, so the object never closes.
        {"{\n\"1\": \"a\",\n\"3\": \"" + longName + "\",\n\"2\": \"b\"\n}\n", {}},
        // 254 bytes is still a line.
        {"{\n\"1\": \"" + std::string(254 - 7, 'y') + "\"\n}\n", {"1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(LoadProvinces(Write("states.dat", c.text))), c.ids) << c.text.size();
    }
}

TEST_F(RegionListsTest, FilesThatCannotBeReadGiveEmptyLists) {
    std::string nested;  // deeper than the JSON reader goes, in lines short enough to be read
    for (int line = 0; line < 110; ++line) {
        nested += "[[[[[[[[[[\r\n";
    }
    for (const std::string& text :
         {std::string("{\"1\": "), std::string("[\"北京\"]"), std::string(""), nested}) {
        EXPECT_TRUE(LoadProvinces(Write("states.dat", text)).empty()) << text;
        EXPECT_TRUE(LoadCities(Write("cities.dat", text)).empty()) << text;
    }
    EXPECT_TRUE(LoadProvinces(folder_.Path() + "missing.dat").empty());
    // Entries of the wrong kind are left out, the rest stays.
    EXPECT_EQ(Ids(LoadProvinces(Write("states.dat", "{\"1\": \"北京\", \"2\": {}, \"3\": 5}"))),
              std::vector<std::string>{"1"});
}

}  // namespace
