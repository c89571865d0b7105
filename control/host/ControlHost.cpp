/*
 * Loads the control library with dlopen, finds its two exported entry points, creates one control
 * through its class factory and gives it a HostPageSite. Call looks up the member by name, passes
 * the arguments as BSTRs and invokes it after telling the site which page is calling. Shutdown
 * undoes Load in reverse: it takes the site away, releases the control and the site, and unloads
 * the library only when the library says it can be unloaded.
 */
#include "control/host/ControlHost.h"

#include <dlfcn.h>

#include <new>
#include <thread>

#include "control/ParloWebComIds.h"
#include "control/host/HostPageSite.h"
#include "platform/DebugOutput.h"
#include "platform/com/DispatchTable.h"

namespace {
using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

IDispatch* CreateControl(GetClassObjectFn getClassObject) {
    void* object = nullptr;
    if (FAILED(getClassObject(CLSID_ParloWebCom, IClassFactory::kIid, &object)))
        return nullptr;
    auto* factory = static_cast<IClassFactory*>(object);
    void* control = nullptr;
    const HRESULT hr = factory->CreateInstance(nullptr, IDispatch::kIid, &control);
    // The factory is released whether or not creation succeeded.
    factory->Release();
    return SUCCEEDED(hr) ? static_cast<IDispatch*>(control) : nullptr;
}

bool GiveSite(IDispatch* control, IUnknown* site) {
    void* object = nullptr;
    if (FAILED(control->QueryInterface(IObjectWithSite::kIid, &object)))
        return false;
    auto* withSite = static_cast<IObjectWithSite*>(object);
    const bool ok = SUCCEEDED(withSite->SetSite(site));
    withSite->Release();
    return ok;
}
}  // namespace

ControlHost::~ControlHost() {
    // With a zero limit, a library that still reports work stays loaded.
    Shutdown(std::chrono::milliseconds(0));
}

bool ControlHost::Load(const std::string& libraryPath) {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than during a
    // call.
    library_ = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        DebugOutput(std::string("parlo-host: ") + dlerror());
        return false;
    }
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(library_, "DllGetClassObject"));
    canUnload_ = reinterpret_cast<CanUnloadFn>(dlsym(library_, "DllCanUnloadNow"));
    if (!getClassObject || !canUnload_)
        return false;
    control_ = CreateControl(getClassObject);
    if (!control_)
        return false;
    site_ = new (std::nothrow) HostPageSite;
    if (!site_)
        return false;
    // The host's own reference, released in Shutdown.
    site_->AddRef();
    return GiveSite(control_, site_);
}

HRESULT ControlHost::Call(std::string_view pageUrl, std::string_view member,
                          const std::vector<std::string>& args, VARIANT* result) {
    if (!control_ || !site_)
        return E_FAIL;
    BSTR name = BstrFromAnsi(member);
    DISPID id = DISPID_UNKNOWN;
    // A null BSTR from the conversion becomes E_OUTOFMEMORY instead of a lookup.
    HRESULT hr = name ? control_->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) : E_OUTOFMEMORY;
    SysFreeString(name);
    if (FAILED(hr))
        return hr;

    std::vector<VARIANT> variants(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // With args {"a","b"}, "b" goes to slot 0 and "a" to slot 1.
        VARIANT& v = variants[args.size() - 1 - i];  // dispatch arguments go last-first
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = BstrFromAnsi(args[i]);
    }
    DISPPARAMS params{variants.data(), nullptr, static_cast<uint32_t>(variants.size()), 0};
    // Set before Invoke, so the control sees the calling page during this call.
    site_->SetPageUrl(std::string(pageUrl));
    uint32_t argError = 0;
    hr = control_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, &argError);
    // Frees the BSTRs made above, whatever Invoke returned.
    for (VARIANT& v : variants)
        VariantClear(&v);
    return hr;
}

void ControlHost::Shutdown(std::chrono::milliseconds limit) {
    if (control_) {
        // The site is taken away before the control is released, so the control is told to let go
        // of it first.
        GiveSite(control_, nullptr);
        control_->Release();
        control_ = nullptr;
    }
    if (site_) {
        site_->Release();
        site_ = nullptr;
    }
    if (!library_)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Checked once before the loop, so with a zero limit this single check decides whether the
    // library is unloaded.
    bool idle = canUnload_ && canUnload_() == S_OK;
    while (!idle && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        idle = canUnload_() == S_OK;
    }
    // A library with work still running stays loaded until the process ends.
    if (idle)
        dlclose(library_);
    library_ = nullptr;
    canUnload_ = nullptr;
}
