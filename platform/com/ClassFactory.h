#pragma once
// The class object of one creatable class.
#include "platform/com/ComObject.h"

class ClassFactory : public ComObject<IClassFactory> {
public:
    // Makes a new object of the class with no references taken yet.
    using Creator = IUnknown* (*)();

    explicit ClassFactory(Creator creator) : creator_(creator) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(bool lock) override;

private:
    Creator creator_;
};
