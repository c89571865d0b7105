/*
 * Implements the scripted control. Invoke checks each call against the dispatch table, asks the
 * site-tracking part whether the hosting page belongs to the site, and only then runs the member's
 * method. The two nested parts forward interface queries and reference counting to the outer
 * object, so all three share one lifetime and one set of interfaces. Until SetSite has supplied a
 * site that answers IPageSite, every scripted call reports false or does nothing. The account data
 * comes from the module object given to the constructor.
 */
#include "control/CParloWebComCtrl.h"

#include <cerrno>
#include <new>
#include <string>

#include "control/CParloWebComApp.h"
#include "control/MachineCheck.h"
#include "control/ParloWebComIds.h"
#include "control/ShareLink.h"
#include "control/SiteOrigin.h"
#include "platform/DebugOutput.h"
#include "platform/NamedMutex.h"
#include "platform/OpenUrl.h"

namespace {
// Both options are reported as supported and enabled for every interface the control exposes, and
// SetInterfaceSafetyOptions accepts only masks within these bits.
constexpr DWORD kSafetyOptions =
    INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

// Called only for members whose table entry declares one VT_BSTR argument, and only after
// CheckCall has accepted the call.
std::string ArgumentText(const DISPPARAMS* params) {
    return BstrToAnsi(params->rgvarg[0].bstrVal);
}
}  // namespace

CParloWebComCtrl::CParloWebComCtrl(const CParloWebComApp& app) : app_(app) {}

IUnknown* CParloWebComCtrl::Create() {
    // The nothrow form of new yields null on allocation failure instead of throwing.
    return new (std::nothrow) CParloWebComCtrl(CParloWebComApp::Instance());
}

const DispatchTable& CParloWebComCtrl::Table() {
    // Built once on first use. The DISPIDs here are the ones GetIDsOfNames hands to scripts and
    // Invoke switches on, and each type list is the argument list that the member's call carries.
    static const DispatchTable table({{DISPID_IsImLogined, "IsImLogined", {}},
                                      {DISPID_ShareTolumora, "ShareTolumora", {VT_BSTR}},
                                      {DISPID_SafeCheck, "SafeCheck", {VT_BSTR}}});
    return table;
}

HRESULT CParloWebComCtrl::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The dispatch interface's own IID is answered with this same object, so a container that asks
    // by the type library's identity reaches Invoke.
    if (riid == IUnknown::kIid || riid == IDispatch::kIid || riid == DIID_ParloWebCom) {
        return Expose(this, object);
    }
    // The nested parts are handed out by address; their AddRef and Release forward to this object,
    // so the count stays on the control.
    if (riid == IObjectSafety::kIid)
        return Expose(&objSafe_, object);
    if (riid == IObjectWithSite::kIid)
        return Expose(&objWithSite_, object);
    return E_NOINTERFACE;
}

HRESULT CParloWebComCtrl::GetTypeInfoCount(uint32_t* count) {
    if (!count)
        return E_POINTER;
    // The members are known by name through GetIDsOfNames; no type information is offered.
    *count = 0;
    return S_OK;
}

HRESULT CParloWebComCtrl::GetTypeInfo(uint32_t, LCID, void** typeInfo) {
    if (typeInfo)
        *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CParloWebComCtrl::GetIDsOfNames(REFIID, OLECHAR** names, uint32_t count, LCID,
                                        DISPID* ids) {
    return Table().GetIDsOfNames(names, count, ids);
}

HRESULT CParloWebComCtrl::Invoke(DISPID member, REFIID, LCID, uint16_t flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO*, uint32_t* argError) {
    // Unknown members, wrong flags and wrong argument lists are rejected before the page check, so
    // the switch below sees only the three listed members.
    const HRESULT checked = Table().CheckCall(member, flags, params, argError);
    if (FAILED(checked))
        return checked;
    // Asked anew at every call, so the page showing at that moment is judged. A call from outside
    // the site still returns S_OK: the page gets false or nothing happens, not an error.
    const bool fromSite = objWithSite_.PageIsFromSite();
    if (!fromSite)
        DebugOutput("CParloWebComCtrl: call from a page outside the site ignored");
    switch (member) {
        case DISPID_IsImLogined:
            if (result) {
                VariantInit(result);
                result->vt = VT_BOOL;
                // Both conditions must hold, so a page outside the site always reads false,
                // whatever the login state.
                result->boolVal = fromSite && IsImLogined() ? VARIANT_TRUE : VARIANT_FALSE;
            }
            break;
        case DISPID_ShareTolumora:
            if (fromSite)
                ShareTolumora(ArgumentText(params));
            break;
        case DISPID_SafeCheck:
            if (fromSite)
                SafeCheck(ArgumentText(params));
            break;
    }
    return S_OK;
}

bool CParloWebComCtrl::IsImLogined() const {
    DebugOutput("CParloWebComCtrl::IsImLogined");
    // Cleared so that the number logged on the false path comes from the mutex check rather than
    // from an earlier call.
    errno = 0;
    // The login is judged only by whether this named mutex exists; the account file is not read
    // here.
    if (NamedMutex::Exists(kLoginStateMutexName)) {
        DebugOutput("IsImLogined true");
        return true;
    }
    DebugOutput("IsImLogined false: " + std::to_string(errno));
    return false;
}

void CParloWebComCtrl::ShareTolumora(std::string_view url) const {
    // The browser reports its own failures to the member; nothing goes back to the page.
    OpenUrl(ShareAddress(app_, url));
}

void CParloWebComCtrl::SafeCheck(std::string_view uid) const {
    DebugOutput(uid);
    // Returns at once; the report itself runs on a separate thread, keyed with the salt read from
    // site.ini.
    StartMachineCheck(std::string(uid), app_.Salt());
}

// --- XObjSafe

HRESULT CParloWebComCtrl::XObjSafe::QueryInterface(REFIID riid, void** object) {
    return outer_.QueryInterface(riid, object);
}
ULONG CParloWebComCtrl::XObjSafe::AddRef() {
    return outer_.AddRef();
}
ULONG CParloWebComCtrl::XObjSafe::Release() {
    return outer_.Release();
}

// Tests an IID by asking the outer object for it and releasing the pointer at once, so the answer
// always matches QueryInterface.
bool CParloWebComCtrl::XObjSafe::Supports(REFIID riid) {
    void* face = nullptr;
    if (FAILED(outer_.QueryInterface(riid, &face)))
        return false;
    static_cast<IUnknown*>(face)->Release();
    return true;
}

HRESULT CParloWebComCtrl::XObjSafe::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported,
                                                              DWORD* enabled) {
    if (!supported || !enabled)
        return E_POINTER;
    *supported = kSafetyOptions;
    *enabled = kSafetyOptions;
    // The out values are filled even for an unsupported IID; E_NOINTERFACE is returned in that
    // case.
    return Supports(riid) ? S_OK : E_NOINTERFACE;
}

HRESULT CParloWebComCtrl::XObjSafe::SetInterfaceSafetyOptions(REFIID riid, DWORD mask,
                                                              DWORD enabled) {
    if (!Supports(riid))
        return E_NOINTERFACE;
    // A mask naming both options with enabled naming only one asks to switch one off and fails, as
    // does any bit outside kSafetyOptions. Nothing is stored, since both options stay on.
    if ((mask & ~kSafetyOptions) != 0 || (mask & enabled) != mask)
        return E_FAIL;
    return S_OK;
}

// --- XObjWithSite

CParloWebComCtrl::XObjWithSite::~XObjWithSite() {
    if (site_)
        site_->Release();
}

HRESULT CParloWebComCtrl::XObjWithSite::QueryInterface(REFIID riid, void** object) {
    return outer_.QueryInterface(riid, object);
}
ULONG CParloWebComCtrl::XObjWithSite::AddRef() {
    return outer_.AddRef();
}
ULONG CParloWebComCtrl::XObjWithSite::Release() {
    return outer_.Release();
}

// AddRef comes before Release, so setting the same site again never drops its last reference in
// between. A null site just releases the current one.
HRESULT CParloWebComCtrl::XObjWithSite::SetSite(IUnknown* site) {
    if (site)
        site->AddRef();
    if (site_)
        site_->Release();
    site_ = site;
    return S_OK;
}

HRESULT CParloWebComCtrl::XObjWithSite::GetSite(REFIID riid, void** site) {
    if (!site)
        return E_POINTER;
    *site = nullptr;
    // Returns E_FAIL rather than E_NOINTERFACE when no site has been set.
    return site_ ? site_->QueryInterface(riid, site) : E_FAIL;
}

bool CParloWebComCtrl::XObjWithSite::PageIsFromSite() const {
    void* face = nullptr;
    // No site, or a site without IPageSite, counts as a page outside the site.
    if (!site_ || FAILED(site_->QueryInterface(IPageSite::kIid, &face)))
        return false;
    auto* page = static_cast<IPageSite*>(face);
    BSTR url = nullptr;
    // Only a successful GetPageUrl whose address passes IsSiteOrigin counts. url starts null and
    // is freed on both paths.
    const bool fromSite = SUCCEEDED(page->GetPageUrl(&url)) && IsSiteOrigin(BstrToAnsi(url));
    SysFreeString(url);
    page->Release();
    return fromSite;
}
