/*
 * Creates property page objects that answer only IUnknown, so a host finds no page interface on
 * them.
 */
#include "control/CParloWebComPropPage.h"

#include <new>

IUnknown* CParloWebComPropPage::Create() {
    return new (std::nothrow) CParloWebComPropPage;
}

HRESULT CParloWebComPropPage::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return riid == IUnknown::kIid ? Expose(this, object) : E_NOINTERFACE;
}
