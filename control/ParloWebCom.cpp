// The entry points of the control library; nothing else of it is exported.
#include "control/ClassObjects.h"
#include "control/ControlRegistration.h"
#include "control/ModulePath.h"
#include "platform/com/ComModule.h"

#define PARLO_EXPORT extern "C" __attribute__((visibility("default")))

PARLO_EXPORT HRESULT DllRegisterServer() {
    return RegisterControlServer(ModulePath());
}

PARLO_EXPORT HRESULT DllUnregisterServer() {
    return UnregisterControlServer();
}

PARLO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return GetControlClassObject(clsid, riid, object);
}

PARLO_EXPORT HRESULT DllCanUnloadNow() {
    return ComModule::CanUnload() ? S_OK : S_FALSE;
}
