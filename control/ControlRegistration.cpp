/*
 * Registers the type library before the two classes, and on removal also takes the type library
 * out first. The first step that fails stops the rest and decides the error code. The control
 * class is entered with its type library, toolbox bitmap and status bits, and the property page
 * with only its identity, names and apartment threading model.
 */
#include "control/ControlRegistration.h"

#include "control/ParloWebComIds.h"
#include "platform/com/ComRegistration.h"

namespace {
const TypeLibInfo& TypeLib() {
    static const TypeLibInfo lib{
        LIBID_ParloWebComLib,
        kTypeLibName,
        kTypeLibMajor,
        kTypeLibMinor,
        kTypeLibLocale,
        {{DIID_ParloWebCom, "_DParloWebCom"}, {DIID_ParloWebComEvents, "_DParloWebComEvents"}}};
    return lib;
}

ClassInfo ControlClass() {
    return {CLSID_ParloWebCom, kControlProgId,     kControlTypeName, "Apartment", true,
            kToolboxBitmap,    kControlMiscStatus, &TypeLib()};
}

ClassInfo PropPageClass() {
    return {CLSID_ParloWebComPropPage, kPropPageProgId, kPropPageTypeName, "Apartment"};
}
}  // namespace

HRESULT RegisterControlServer(std::string_view modulePath) {
    if (!RegisterTypeLibrary(TypeLib(), modulePath))
        return SELFREG_E_TYPELIB;
    // If the control class fails, the property page is not registered, and a type library already
    // entered stays in place.
    if (!RegisterComClass(ControlClass(), modulePath) ||
        !RegisterComClass(PropPageClass(), modulePath)) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT UnregisterControlServer() {
    if (!UnregisterTypeLibrary(TypeLib()))
        return SELFREG_E_TYPELIB;
    if (!UnregisterComClass(ControlClass()) || !UnregisterComClass(PropPageClass())) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}
