/*
 * Creates objects of one class through its creator function; LockServer only moves the module's
 * lock count.
 */
#include "platform/com/ClassFactory.h"

HRESULT ClassFactory::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::kIid || riid == IClassFactory::kIid)
        return Expose(this, object);
    return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    IUnknown* instance = creator_();
    if (!instance)
        return E_OUTOFMEMORY;
    // The temporary reference lets QueryInterface decide ownership: on success the caller holds
    // the only reference, on failure Release drops the count to zero and deletes the new object.
    instance->AddRef();
    const HRESULT hr = instance->QueryInterface(riid, object);
    instance->Release();
    return hr;
}

HRESULT ClassFactory::LockServer(bool lock) {
    if (lock) {
        ComModule::Lock();
    } else {
        ComModule::Unlock();
    }
    return S_OK;
}
