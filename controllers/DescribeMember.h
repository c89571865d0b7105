#pragma once
#include <string>

#include "web/SiteUser.h"

// A member's description text: name, then sex, age, province and city in parentheses,
// e.g. "张三(男,27,四川,成都)", in the program's 8-bit text.
std::string DescribeMember(const SiteUser& user);
