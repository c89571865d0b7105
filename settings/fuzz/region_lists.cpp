// "states.dat" and "cities.dat" of any bytes: reading never crashes, and every city found
// for a province belongs to it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/RegionLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/lumora-fuzz-region-" + std::to_string(getpid()) + ".dat";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto provinces = LoadProvinces(path);
    const auto cities = LoadCities(path);
    for (const auto& province : provinces) {
        const int id = std::atoi(province.id.c_str());
        for (const auto& city : CitiesOf(cities, id)) {
            if (city.provinceId != std::to_string(id)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
