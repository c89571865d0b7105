#pragma once
// Self-registration of a COM library into the registry store, under ClassesRoot, in the
// layout that containers look up: type libraries under "TypeLib", their interfaces under
// "Interface", classes under "CLSID" and their ProgIDs at the top. A key's default value
// is the value with the empty name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComInterfaces.h"

struct InterfaceInfo {
    IID iid;
    std::string_view name;
};

struct TypeLibInfo {
    GUID libid;
    std::string_view name;
    uint16_t major;
    uint16_t minor;
    LCID lcid;
    std::vector<InterfaceInfo> interfaces;
};

struct ClassInfo {
    CLSID clsid;
    std::string_view progId;
    std::string_view typeName;
    std::string_view threadingModel;
    // Controls also get "Control", the toolbox bitmap, the misc status and their type
    // library; other classes only the entries above.
    bool isControl = false;
    int toolboxBitmap = 0;
    uint32_t miscStatus = 0;
    const TypeLibInfo* typeLib = nullptr;
};

// "1.0" for major 1, minor 0 (the registry writes minor versions in hexadecimal).
std::string TypeLibVersion(const TypeLibInfo& lib);

bool RegisterTypeLibrary(const TypeLibInfo& lib, std::string_view modulePath);
// Removes this version and its interfaces; the library's key goes when no version is left.
bool UnregisterTypeLibrary(const TypeLibInfo& lib);
bool RegisterComClass(const ClassInfo& cls, std::string_view modulePath);
// Removes the class key, and the ProgID key when it still names this class.
bool UnregisterComClass(const ClassInfo& cls);
