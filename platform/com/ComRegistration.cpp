/*
 * Writes and removes COM registration entries under ClassesRoot, with key paths built from GUID
 * strings joined by backslashes. Type libraries register their version, locale path and
 * interfaces; classes register server, threading model and ProgID, plus control entries when
 * marked. Writes chain with &&, so the first failure stops the rest and is reported, and nothing
 * already written is undone.
 */
#include "platform/com/ComRegistration.h"

#include <cstdio>

#include "platform/Registry.h"

namespace {
constexpr RegistryRoot kRoot = RegistryRoot::ClassesRoot;
// The proxy of dispatch-only interfaces: calls go through IDispatch.
constexpr GUID kDispatchProxyStub = MakeGuid("{00020420-0000-0000-C000-000000000046}");

std::string Join(std::string_view a, std::string_view b) {
    std::string key(a);
    key += '\\';
    key += b;
    return key;
}

bool SetDefault(const std::string& key, std::string_view value) {
    return Registry::WriteString(kRoot, key, "", value);
}

// A missing key counts as removed, so unregistering twice still succeeds.
bool DeleteIfPresent(const std::string& key) {
    return !Registry::KeyExists(kRoot, key) || Registry::DeleteKey(kRoot, key);
}

std::string ClassKey(const ClassInfo& cls) {
    return Join("CLSID", GuidToString(cls.clsid));
}
std::string LibKey(const TypeLibInfo& lib) {
    return Join("TypeLib", GuidToString(lib.libid));
}
std::string InterfaceKey(const InterfaceInfo& face) {
    return Join("Interface", GuidToString(face.iid));
}

// Keeps the trailing slash: "/opt/lumora/lib.so" gives "/opt/lumora/"; a path without a slash
// comes back whole.
std::string FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash + 1));
}

// Lowercase hexadecimal without a prefix: an LCID of 0x409 gives "409", a minor version of 10
// gives "a".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

bool RegisterInterface(const TypeLibInfo& lib, const InterfaceInfo& face) {
    const std::string key = InterfaceKey(face);
    const std::string libKey = Join(key, "TypeLib");
    // Each interface points to the dispatch proxy-stub and back to its library's GUID and version.
    return SetDefault(key, face.name) &&
           SetDefault(Join(key, "ProxyStubClsid32"), GuidToString(kDispatchProxyStub)) &&
           SetDefault(libKey, GuidToString(lib.libid)) &&
           Registry::WriteString(kRoot, libKey, "Version", TypeLibVersion(lib));
}

bool RegisterControlEntries(const ClassInfo& cls, std::string_view modulePath) {
    const std::string key = ClassKey(cls);
    const std::string misc = Join(key, "MiscStatus");
    std::string bitmap(modulePath);
    // The bitmap entry is the module path, a comma and the resource number, e.g.
    // "/opt/lumora/lib.so, 1".
    bitmap += ", " + std::to_string(cls.toolboxBitmap);
    bool ok = Registry::CreateKey(kRoot, Join(key, "Control")) &&
              SetDefault(Join(key, "ToolboxBitmap32"), bitmap) && SetDefault(misc, "0") &&
              SetDefault(Join(misc, "1"), std::to_string(cls.miscStatus));
    if (ok && cls.typeLib) {
        ok = SetDefault(Join(key, "TypeLib"), GuidToString(cls.typeLib->libid)) &&
             SetDefault(Join(key, "Version"), TypeLibVersion(*cls.typeLib));
    }
    return ok;
}
}  // namespace

std::string TypeLibVersion(const TypeLibInfo& lib) {
    return std::to_string(lib.major) + "." + Hex(lib.minor);
}

bool RegisterTypeLibrary(const TypeLibInfo& lib, std::string_view modulePath) {
    const std::string versionKey = Join(LibKey(lib), TypeLibVersion(lib));
    const std::string localeKey = Join(versionKey, Hex(lib.lcid));
    // The module path goes under the version's locale sub-key, e.g. TypeLib\{libid}\1.0\409\linux.
    bool ok = SetDefault(versionKey, lib.name) &&
              SetDefault(Join(localeKey, "linux"), modulePath) &&
              SetDefault(Join(versionKey, "FLAGS"), "0") &&
              SetDefault(Join(versionKey, "HELPDIR"), FolderOf(modulePath));
    for (const InterfaceInfo& face : lib.interfaces) {
        ok = ok && RegisterInterface(lib, face);
    }
    return ok;
}

bool UnregisterTypeLibrary(const TypeLibInfo& lib) {
    const std::string libKey = LibKey(lib);
    bool ok = DeleteIfPresent(Join(libKey, TypeLibVersion(lib)));
    for (const InterfaceInfo& face : lib.interfaces) {
        ok = ok && DeleteIfPresent(InterfaceKey(face));
    }
    // The library key goes only when no version sub-key remains, so other registered versions keep
    // it.
    if (ok && Registry::KeyExists(kRoot, libKey) && Registry::SubKeys(kRoot, libKey).empty()) {
        ok = Registry::DeleteKey(kRoot, libKey);
    }
    return ok;
}

bool RegisterComClass(const ClassInfo& cls, std::string_view modulePath) {
    const std::string key = ClassKey(cls);
    const std::string server = Join(key, "InprocServer32");
    const std::string clsid = GuidToString(cls.clsid);
    const std::string progId(cls.progId);
    // The ProgID gets a top-level key naming the class back by CLSID, which UnregisterComClass
    // reads.
    bool ok = SetDefault(key, cls.typeName) && SetDefault(server, modulePath) &&
              Registry::WriteString(kRoot, server, "ThreadingModel", cls.threadingModel) &&
              SetDefault(Join(key, "ProgID"), progId) && SetDefault(progId, cls.typeName) &&
              SetDefault(Join(progId, "CLSID"), clsid);
    return ok && (!cls.isControl || RegisterControlEntries(cls, modulePath));
}

bool UnregisterComClass(const ClassInfo& cls) {
    const std::string progId(cls.progId);
    const auto named = Registry::ReadString(kRoot, Join(progId, "CLSID"), "");
    bool ok = true;
    // A ProgID whose CLSID does not parse to this class belongs to another registration and is
    // left.
    if (named && ParseGuid(*named) == cls.clsid)
        ok = DeleteIfPresent(progId);
    // The class key is removed even when the ProgID removal failed, since it is the left operand.
    return DeleteIfPresent(ClassKey(cls)) && ok;
}
