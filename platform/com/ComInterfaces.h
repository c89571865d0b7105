#pragma once
// The COM interfaces that controls and their hosts exchange. They are abstract classes
// without data or destructors, so each vtable holds exactly the listed operations in
// order, as the COM binary convention requires.
#include <cstdint>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Variant.h"

using ULONG = uint32_t;
using DWORD = uint32_t;
struct EXCEPINFO;

class IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

class IDispatch : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00020400-0000-0000-C000-000000000046}");
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           uint32_t* argError) = 0;
};

inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

class IObjectSafety : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");
    virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
};

// The container hands itself to the control before any call; the control asks it about
// the page that hosts it.
class IObjectWithSite : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(REFIID riid, void** site) = 0;
};

// Offered by a container's site: the address of the page that scripts the control, as the
// browser (not the page) reports it.
class IPageSite : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{45A336C2-467D-436B-8815-2B9E67412E07}");
    virtual HRESULT GetPageUrl(BSTR* url) = 0;
};
