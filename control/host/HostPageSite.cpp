/*
 * Hands out itself for IUnknown and IPageSite, and copies the stored page address into a fresh
 * BSTR on each GetPageUrl.
 */
#include "control/host/HostPageSite.h"

HRESULT HostPageSite::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::kIid || riid == IPageSite::kIid)
        return Expose(this, object);
    return E_NOINTERFACE;
}

HRESULT HostPageSite::GetPageUrl(BSTR* url) {
    if (!url)
        return E_POINTER;
    *url = BstrFromAnsi(pageUrl_);
    return *url ? S_OK : E_OUTOFMEMORY;
}
