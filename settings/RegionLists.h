#pragma once
// The province and city lists of the online search, from "states.dat" and "cities.dat" of
// the program folder: UTF-8 files of one JSON object each, read line by line up to the
// first line longer than 254 bytes. Ids and names come back in the program's 8-bit text,
// in the order of the JSON reader's member names: by their text, byte by byte, so the id
// 10 comes before the id 2. A missing file or one that does not parse gives no entries.
#include <string>
#include <vector>

struct ProvinceEntry {
    std::string id;  // decimal
    std::string name;
    bool operator==(const ProvinceEntry&) const = default;
};

struct CityEntry {
    std::string provinceId;
    std::string id;
    std::string name;
    bool operator==(const CityEntry&) const = default;
};

std::vector<ProvinceEntry> LoadProvinces(const std::string& statesFile);
// Every city, grouped by province in list order.
std::vector<CityEntry> LoadCities(const std::string& citiesFile);
// The cities whose province id text is provinceId in decimal.
std::vector<CityEntry> CitiesOf(const std::vector<CityEntry>& cities, int provinceId);
