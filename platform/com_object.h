// Reference counting of the COM-style objects the stand-ins hand out, and
// the release-and-null helper their holders use.
#pragma once

#include <atomic>

#include "platform/d3d9.h"

// An interface implementation that counts references (Release deletes at
// zero) and answers no interface queries.
template <class Interface>
class RefCountedObject : public Interface {
public:
    HRESULT QueryInterface(const GUID&, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// Releases the object when there is one and nulls the pointer.
template <class T>
void SafeRelease(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}
