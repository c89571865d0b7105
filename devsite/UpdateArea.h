#pragma once
// The update area "/messenger/client/lumora/NAME" of WEB_HOST: files of one folder given
// at start, its subfolders included (the version file "lumora_version.txt", the apt
// repository "debian/"). Names that would leave the folder are refused.
#include <string>
#include <string_view>

#include "devsite/SiteAnswer.h"

class UpdateArea {
public:
    static constexpr const char* kPrefix = "/messenger/client/lumora/";

    explicit UpdateArea(std::string folder) : folder_(std::move(folder)) {}
    // 404 when no folder was given, the name is unsafe or the file is not there.
    SiteAnswer File(std::string_view name) const;

private:
    std::string folder_;
};
