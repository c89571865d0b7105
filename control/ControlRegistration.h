#pragma once
// Entering and removing the control's type library and classes in the registry store.
#include <string_view>

#include "platform/com/HResult.h"

// S_OK, SELFREG_E_TYPELIB or SELFREG_E_CLASS.
HRESULT RegisterControlServer(std::string_view modulePath);
HRESULT UnregisterControlServer();
