// The shipped library, loaded as a container loads it, through its four entry points only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "control/ParloWebComIds.h"
#include "control/tests/ControlTestSupport.h"
#include "platform/Registry.h"

namespace {
using EntryFn = HRESULT (*)();
using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
// Every registration key is under the classes root.
constexpr RegistryRoot kRoot = RegistryRoot::ClassesRoot;

class ShippedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so a missing one fails here, and RTLD_LOCAL
        // keeps the library's symbols out of the global namespace.
        library_ = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        registerServer_ = reinterpret_cast<EntryFn>(dlsym(library_, "DllRegisterServer"));
        unregisterServer_ = reinterpret_cast<EntryFn>(dlsym(library_, "DllUnregisterServer"));
        canUnload_ = reinterpret_cast<EntryFn>(dlsym(library_, "DllCanUnloadNow"));
        getClassObject_ = reinterpret_cast<GetClassObjectFn>(dlsym(library_, "DllGetClassObject"));
        // Stops the test before any null entry point could be called.
        ASSERT_TRUE(registerServer_ && unregisterServer_ && canUnload_ && getClassObject_);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, so the handle may still be null.
        if (library_)
            dlclose(library_);
    }

    static std::string Default(const std::string& key) {
        // Reads the key's default value; "<missing>" tells an absent key apart from an empty value
        // in a failure message.
        return Registry::ReadString(kRoot, key, "").value_or("<missing>");
    }

    const std::string libraryPath_ = std::string(LUMORA_PROGRAM_DIR) + "/ParloWebCom.so";
    void* library_ = nullptr;
    EntryFn registerServer_ = nullptr;
    EntryFn unregisterServer_ = nullptr;
    EntryFn canUnload_ = nullptr;
    GetClassObjectFn getClassObject_ = nullptr;
};
}  // namespace

TEST_F(ShippedLibrary, ExportsOnlyItsEntryPoints) {
    // Its own copies of the shared code must never bind to a host program's copies.
    FILE* pipe = popen(("nm -D --defined-only " + libraryPath_).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> functions;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        char type = 0;
        char name[400] = {};
        if (sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W')) {
            functions.insert(name);
        }
    }
    pclose(pipe);
    // Exactly these four; any further exported function fails the test.
    EXPECT_EQ(functions, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                                "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(ShippedLibrary, RegistrationRoundTrip) {
    const std::string clsid = "CLSID\\{A0277129-D3D5-4AF3-9EC7-3964075A4CB5}";
    const std::string page = "CLSID\\{8C14C5F4-C72B-4D32-AE58-3B74FDBA946E}";
    const std::string lib = "TypeLib\\{EABA7288-6CF4-4B65-8886-05C3A1DFE485}";
    const std::string dispatch = "Interface\\{9663ECE7-6CA1-4C5C-B111-2DF58842980A}";
    const std::string events = "Interface\\{D3005A30-77DA-42B5-85CE-AF36AE71CB71}";
    // Someone else's key beside ours must survive our removal.
    ASSERT_TRUE(
        Registry::WriteString(kRoot, "CLSID\\{11111111-2222-3333-4444-555555555555}", "", "Other"));

    ASSERT_EQ(registerServer_(), S_OK);
    EXPECT_EQ(Default(clsid), "ParloWebCom Control");
    // The server path must be the very path the library was loaded from.
    EXPECT_EQ(Default(clsid + "\\InprocServer32"), libraryPath_);
    EXPECT_EQ(Registry::ReadString(kRoot, clsid + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(Default(clsid + "\\ProgID"), "PARLOWEBCOM.ParloWebComCtrl.1");
    EXPECT_TRUE(Registry::KeyExists(kRoot, clsid + "\\Control"));
    EXPECT_EQ(Default(clsid + "\\ToolboxBitmap32"), libraryPath_ + ", 1");
    EXPECT_EQ(Default(clsid + "\\MiscStatus\\1"), std::to_string(0x20091));
    EXPECT_EQ(Default(clsid + "\\TypeLib"), "{EABA7288-6CF4-4B65-8886-05C3A1DFE485}");
    EXPECT_EQ(Default(clsid + "\\Version"), "1.0");
    EXPECT_EQ(Default("PARLOWEBCOM.ParloWebComCtrl.1\\CLSID"),
              "{A0277129-D3D5-4AF3-9EC7-3964075A4CB5}");
    EXPECT_EQ(Default(page), "ParloWebCom Property Page");
    // Unlike the control, the property page gets no Control subkey.
    EXPECT_FALSE(Registry::KeyExists(kRoot, page + "\\Control"));
    EXPECT_EQ(Default("PARLOWEBCOM.ParloWebComPropPage.1\\CLSID"),
              "{8C14C5F4-C72B-4D32-AE58-3B74FDBA946E}");
    EXPECT_EQ(Default(lib + "\\1.0"), "ParloWebComLib");
    // The type library entry, under locale 409 and platform linux, names the library file too.
    EXPECT_EQ(Default(lib + "\\1.0\\409\\linux"), libraryPath_);
    EXPECT_EQ(Default(dispatch), "_DParloWebCom");
    EXPECT_EQ(Default(events), "_DParloWebComEvents");
    EXPECT_EQ(Default(dispatch + "\\TypeLib"), "{EABA7288-6CF4-4B65-8886-05C3A1DFE485}");

    ASSERT_EQ(unregisterServer_(), S_OK);
    // Both class ids, the type library, both interfaces and both ProgIDs must be gone.
    for (const std::string& key :
         {clsid, page, lib, dispatch, events, std::string("PARLOWEBCOM.ParloWebComCtrl.1"),
          std::string("PARLOWEBCOM.ParloWebComPropPage.1")}) {
        EXPECT_FALSE(Registry::KeyExists(kRoot, key)) << key;
    }
    EXPECT_EQ(Default("CLSID\\{11111111-2222-3333-4444-555555555555}"), "Other");
    // Unregistering what is not there succeeds.
    EXPECT_EQ(unregisterServer_(), S_OK);
}

TEST_F(ShippedLibrary, UnwritableStoreFailsWithTheTypeLibraryCode) {
    TempFolder folder;
    // A regular file named "file" makes the store path file/registry.ini impossible to create, so
    // every write fails.
    WriteText(folder.Path() + "file", "");
    const std::string saved = Registry::StorePath();
    setenv("LUMORA_REGISTRY_FILE", (folder.Path() + "file/registry.ini").c_str(), 1);
    // A store that cannot be written makes registration fail with SELFREG_E_TYPELIB; the saved
    // path is put back for later tests.
    EXPECT_EQ(registerServer_(), SELFREG_E_TYPELIB);
    setenv("LUMORA_REGISTRY_FILE", saved.c_str(), 1);
}

TEST_F(ShippedLibrary, ClassObjectsAndUnloading) {
    void* object = nullptr;
    constexpr CLSID kOther = MakeGuid("{00000000-1111-2222-3333-444444444444}");
    // An unknown class fails, leaves the out pointer null and holds nothing, so unloading stays
    // allowed.
    EXPECT_EQ(getClassObject_(kOther, IClassFactory::kIid, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(canUnload_(), S_OK);

    ASSERT_EQ(getClassObject_(CLSID_ParloWebCom, IClassFactory::kIid, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    // A live class factory keeps the library loaded.
    EXPECT_EQ(canUnload_(), S_FALSE);
    void* control = nullptr;
    // A non-null outer object asks for aggregation, which is refused.
    EXPECT_EQ(factory->CreateInstance(factory, IDispatch::kIid, &control), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::kIid, &control), S_OK);
    factory->Release();
    // Once the factory is released, the control it made still holds the library.
    EXPECT_EQ(canUnload_(), S_FALSE);
    void* safety = nullptr;
    // The control answers for IObjectSafety; unloading is allowed again only after that interface
    // and the control are both released.
    EXPECT_EQ(static_cast<IDispatch*>(control)->QueryInterface(IObjectSafety::kIid, &safety), S_OK);
    static_cast<IUnknown*>(safety)->Release();
    static_cast<IDispatch*>(control)->Release();
    EXPECT_EQ(canUnload_(), S_OK);

    // The property page also has a class object, which holds the library only until released.
    ASSERT_EQ(getClassObject_(CLSID_ParloWebComPropPage, IUnknown::kIid, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(canUnload_(), S_OK);
}
