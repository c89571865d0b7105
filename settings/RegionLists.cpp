#include "settings/RegionLists.h"

#include <json/json.h>

#include <fstream>

#include "common/JsonText.h"
#include "common/TextConv.h"

namespace {

constexpr std::size_t kLongestLine = 254;

// The lines joined without separators, up to the end or the first line that is too long.
std::string ReadShortLines(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        // The files come from a system whose text files end lines with CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > kLongestLine) {
            break;
        }
        text += line;
    }
    return text;
}

// The file's JSON object; null when it is missing, does not parse or holds no object.
Json::Value ReadObject(const std::string& path) {
    const std::string text = ReadShortLines(path);
    Json::Value value;
    if (!ParseJsonText(Json::CharReaderBuilder(), text, value) || !value.isObject()) {
        return Json::Value();
    }
    return value;
}

}  // namespace

std::vector<ProvinceEntry> LoadProvinces(const std::string& statesFile) {
    const Json::Value states = ReadObject(statesFile);
    std::vector<ProvinceEntry> provinces;
    if (states.isNull()) {
        return provinces;
    }
    for (const std::string& id : states.getMemberNames()) {
        const Json::Value& name = states[id];
        if (name.isString()) {
            provinces.push_back({Utf8ToAnsi(id), Utf8ToAnsi(name.asString())});
        }
    }
    return provinces;
}

std::vector<CityEntry> LoadCities(const std::string& citiesFile) {
    const Json::Value provinces = ReadObject(citiesFile);
    std::vector<CityEntry> cities;
    if (provinces.isNull()) {
        return cities;
    }
    for (const std::string& provinceId : provinces.getMemberNames()) {
        const Json::Value& list = provinces[provinceId];
        if (!list.isObject()) {
            continue;
        }
        for (const std::string& id : list.getMemberNames()) {
            const Json::Value& name = list[id];
            if (name.isString()) {
                cities.push_back(
                    {Utf8ToAnsi(provinceId), Utf8ToAnsi(id), Utf8ToAnsi(name.asString())});
            }
        }
    }
    return cities;
}

std::vector<CityEntry> CitiesOf(const std::vector<CityEntry>& cities, int provinceId) {
    const std::string id = std::to_string(provinceId);
    std::vector<CityEntry> found;
    for (const CityEntry& city : cities) {
        if (city.provinceId == id) {
            found.push_back(city);
        }
    }
    return found;
}
