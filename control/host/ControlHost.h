#pragma once
// Holds the browser control the way a browser does: loads its library, creates one control
// through the library's class object, gives it a site that reports the calling page, and
// calls its dispatch interface by member name.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComInterfaces.h"

class HostPageSite;

inline constexpr const char* kControlLibraryFile = "ParloWebCom.so";

class ControlHost {
public:
    ControlHost() = default;
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    bool Load(const std::string& libraryPath);
    bool Loaded() const { return control_ != nullptr; }

    // Calls the member for the page; arguments and a text result are 8-bit program text.
    // The caller clears result.
    HRESULT Call(std::string_view pageUrl, std::string_view member,
                 const std::vector<std::string>& args, VARIANT* result);

    // Releases the control, waits up to the limit for the library's running work (a
    // machine check) to end, and unloads it when it says it can be unloaded.
    void Shutdown(std::chrono::milliseconds limit);

private:
    using CanUnloadFn = HRESULT (*)();

    void* library_ = nullptr;
    CanUnloadFn canUnload_ = nullptr;
    IDispatch* control_ = nullptr;
    HostPageSite* site_ = nullptr;
};
