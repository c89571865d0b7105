#pragma once
#include <string>

// One name=value pair of a REST form, value as signed (not yet percent-encoded).
struct RestField {
    std::string name;
    std::string value;
};
