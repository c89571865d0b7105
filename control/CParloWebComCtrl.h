#pragma once
// The browser control: tells a page of the site whether the client has a member logged in,
// opens the site's share page signed in as that member, and starts the machine check.
// Scripts reach it through the dispatch interface; every scripted call first asks the
// container's site for the page's address and does nothing for pages outside the site.
#include <string_view>

#include "platform/com/ComObject.h"
#include "platform/com/DispatchTable.h"

class CParloWebComApp;

class CParloWebComCtrl : public ComObject<IDispatch> {
public:
    explicit CParloWebComCtrl(const CParloWebComApp& app);

    // For the class factory: a new control over the module's account.
    static IUnknown* Create();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, uint32_t* argError) override;

    // The methods themselves, without the page check that Invoke makes.
    bool IsImLogined() const;
    void ShareTolumora(std::string_view url) const;
    void SafeCheck(std::string_view uid) const;

private:
    // IObjectSafety: pages may script and initialise the control; options can be switched
    // on, never off.
    class XObjSafe : public IObjectSafety {
    public:
        explicit XObjSafe(CParloWebComCtrl& outer) : outer_(outer) {}
        HRESULT QueryInterface(REFIID riid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
        HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

    private:
        bool Supports(REFIID riid);
        CParloWebComCtrl& outer_;
    };

    // IObjectWithSite: the container's site, asked for the page's address at each call.
    class XObjWithSite : public IObjectWithSite {
    public:
        explicit XObjWithSite(CParloWebComCtrl& outer) : outer_(outer) {}
        ~XObjWithSite();
        XObjWithSite(const XObjWithSite&) = delete;
        XObjWithSite& operator=(const XObjWithSite&) = delete;
        HRESULT QueryInterface(REFIID riid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT SetSite(IUnknown* site) override;
        HRESULT GetSite(REFIID riid, void** site) override;
        // Whether the site reports a page of the site's own domain.
        bool PageIsFromSite() const;

    private:
        CParloWebComCtrl& outer_;
        IUnknown* site_ = nullptr;
    };

    static const DispatchTable& Table();

    const CParloWebComApp& app_;
    XObjSafe objSafe_{*this};
    XObjWithSite objWithSite_{*this};
};
