#pragma once
// A fresh temporary folder that is removed with everything in it when the object goes.
#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing "/", as program folders are given.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
