#pragma once
// The class objects of the control library, as DllGetClassObject hands them out.
#include "platform/com/ComInterfaces.h"

HRESULT GetControlClassObject(REFCLSID clsid, REFIID riid, void** object);
