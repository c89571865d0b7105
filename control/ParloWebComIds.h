#pragma once
// The browser control's fixed identities: containers, pages and the registry know the
// control by these, so they never change.
#include <cstdint>

#include "common/NamedObjects.h"
#include "platform/com/ComInterfaces.h"

inline constexpr GUID LIBID_ParloWebComLib = MakeGuid("{EABA7288-6CF4-4B65-8886-05C3A1DFE485}");
inline constexpr CLSID CLSID_ParloWebCom = MakeGuid("{A0277129-D3D5-4AF3-9EC7-3964075A4CB5}");
inline constexpr CLSID CLSID_ParloWebComPropPage =
    MakeGuid("{8C14C5F4-C72B-4D32-AE58-3B74FDBA946E}");
// The dispatch interface "_DParloWebCom" and the (empty) event interface
// "_DParloWebComEvents".
inline constexpr IID DIID_ParloWebCom = MakeGuid("{9663ECE7-6CA1-4C5C-B111-2DF58842980A}");
inline constexpr IID DIID_ParloWebComEvents = MakeGuid("{D3005A30-77DA-42B5-85CE-AF36AE71CB71}");

inline constexpr const char* kTypeLibName = "ParloWebComLib";
inline constexpr uint16_t kTypeLibMajor = 1;
inline constexpr uint16_t kTypeLibMinor = 0;
inline constexpr LCID kTypeLibLocale = 1033;

inline constexpr const char* kControlProgId = "PARLOWEBCOM.ParloWebComCtrl.1";
inline constexpr const char* kPropPageProgId = "PARLOWEBCOM.ParloWebComPropPage.1";
inline constexpr const char* kControlTypeName = "ParloWebCom Control";
inline constexpr const char* kPropPageTypeName = "ParloWebCom Property Page";
inline constexpr int kToolboxBitmap = 1;
// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
// OLEMISC_RECOMPOSEONRESIZE; the control is not activated merely by becoming visible.
inline constexpr uint32_t kControlMiscStatus = 0x20091;

inline constexpr DISPID DISPID_IsImLogined = 1;
inline constexpr DISPID DISPID_ShareTolumora = 2;
inline constexpr DISPID DISPID_SafeCheck = 3;

inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHResult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201);
