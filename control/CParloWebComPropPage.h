#pragma once
// The control's one property page. It has no controls of its own and this platform has no
// property-sheet host, so the object only answers for its identity.
#include "platform/com/ComObject.h"

class CParloWebComPropPage : public ComObject<IUnknown> {
public:
    static IUnknown* Create();
    HRESULT QueryInterface(REFIID riid, void** object) override;
};
