/*
 * Maps the control's two class identifiers to factories that build a control or a property page;
 * any other identifier gets CLASS_E_CLASSNOTAVAILABLE.
 */
#include "control/ClassObjects.h"

#include <new>

#include "control/CParloWebComCtrl.h"
#include "control/CParloWebComPropPage.h"
#include "control/ParloWebComIds.h"
#include "platform/com/ClassFactory.h"

HRESULT GetControlClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ClassFactory::Creator creator = nullptr;
    if (clsid == CLSID_ParloWebCom) {
        creator = &CParloWebComCtrl::Create;
    } else if (clsid == CLSID_ParloWebComPropPage) {
        creator = &CParloWebComPropPage::Create;
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new (std::nothrow) ClassFactory(creator);
    if (!factory)
        return E_OUTOFMEMORY;
    // The reference taken here keeps the factory alive across QueryInterface; releasing it
    // afterwards leaves only what the query handed out.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}
