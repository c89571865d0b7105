#pragma once
// The provinces and their cities, read from the same states.dat and cities.dat that the
// client shows in its search dialog, so seeded members live where the client can search.
#include <string>
#include <vector>

struct City {
    int id = 0;
    std::string name;  // UTF-8
};

struct Province {
    int id = 0;
    std::string name;
    std::vector<City> cities;
};

// Provinces in ascending id order, each with its cities; empty when a file is missing or
// does not parse (the message says why).
std::vector<Province> LoadRegions(const std::string& folder, std::string* error);
