#pragma once
#include <string>

// What one handler answers, before any fault switch changes it.
struct SiteAnswer {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
};
