#pragma once
// Reference counting for an object whose primary interface is I. The count starts at
// zero (the creator takes the first reference through QueryInterface); the object deletes
// itself on the last Release and holds a module lock while it lives.
#include <atomic>

#include "platform/com/ComInterfaces.h"
#include "platform/com/ComModule.h"

template <class I>
class ComObject : public I {
public:
    ComObject() { ComModule::Lock(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() { ComModule::Unlock(); }

    // Hands out an interface pointer with a reference taken.
    HRESULT Expose(IUnknown* face, void** object) {
        *object = face;
        face->AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{0};
};
