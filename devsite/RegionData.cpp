/*
 * Loads region lists from two JSON files. states.dat maps province ids to names, and cities.dat
 * maps each province id to an object of city ids and names. LoadRegions joins the two into
 * Province values sorted by numeric id.
 */
#include "devsite/RegionData.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

bool ReadJsonObject(const std::string& path, Json::Value* value, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string all = text.str();
    std::string why;
    // A missing file leaves the stream failed. Text that does not parse, or whose top level is not
    // an object, fails too, with the parser's reason appended when it gives one.
    if (!in || !reader->parse(all.data(), all.data() + all.size(), value, &why) ||
        !value->isObject()) {
        *error = "cannot read " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

}  // namespace

std::vector<Province> LoadRegions(const std::string& folder, std::string* error) {
    Json::Value states;
    Json::Value cities;
    if (!ReadJsonObject(folder + "/states.dat", &states, error) ||
        !ReadJsonObject(folder + "/cities.dat", &cities, error)) {
        return {};
    }
    std::vector<Province> provinces;
    for (const std::string& id : states.getMemberNames()) {
        // Keys are decimal text converted by atoi, so a key that is not a number becomes 0.
        Province province{std::atoi(id.c_str()), states[id].asString(), {}};
        const Json::Value& list = cities[id];
        if (list.isObject()) {
            for (const std::string& cityId : list.getMemberNames()) {
                province.cities.push_back(City{std::atoi(cityId.c_str()), list[cityId].asString()});
            }
        }
        std::sort(province.cities.begin(), province.cities.end(),
                  [](const City& a, const City& b) { return a.id < b.id; });
        // A province with no city object, or with an empty one, is dropped.
        if (!province.cities.empty()) {
            provinces.push_back(std::move(province));
        }
    }
    // getMemberNames orders keys as strings, so "10" comes before "9"; these sorts restore numeric
    // order.
    std::sort(provinces.begin(), provinces.end(),
              [](const Province& a, const Province& b) { return a.id < b.id; });
    if (provinces.empty()) {
        *error = "no provinces with cities in " + folder;
    }
    return provinces;
}
