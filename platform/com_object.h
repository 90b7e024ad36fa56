// Reference counting of the COM-style objects the stand-ins hand out, and
// the release-and-null helper their holders use.
#pragma once

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "platform/unknwn.h"

// An interface implementation that counts references and answers no
// interface queries. When the count reaches zero Release hands the object
// to DestroySelf, which deletes it unless the class takes itself apart
// differently.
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
        if (r == 0) {
            // References the object drops back to itself while it goes
            // must not end it a second time.
            refs_ = kDying;
            DestroySelf();
        }
        return r;
    }

protected:
    virtual void DestroySelf() { delete this; }

    // A query answered by this object for any of the listed interfaces
    // (counted), E_NOINTERFACE for any other and E_POINTER without
    // somewhere to put the answer.
    HRESULT AnswerQuery(const GUID& iid, void** ppv, std::initializer_list<const GUID*> answered)
    {
        if (!ppv)
            return E_POINTER;
        for (const GUID* g : answered)
            if (std::memcmp(g, &iid, sizeof(GUID)) == 0) {
                AddRef();
                *ppv = static_cast<Interface*>(this);
                return S_OK;
            }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

private:
    static constexpr ULONG kDying = 1000;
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

// One reference held for a scope: given up when the scope ends, also when
// an exception leaves it, so that no way out loses a reference.
// `Out()` is the place a getter writes a new reference to.
template <class T>
class ScopedRef {
public:
    ScopedRef() = default;
    ~ScopedRef() { SafeRelease(p_); }
    ScopedRef(const ScopedRef&) = delete;
    ScopedRef& operator=(const ScopedRef&) = delete;

    T** Out()
    {
        SafeRelease(p_);
        return &p_;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Points `slot` at `object` (or at nothing), holding a reference to it and
// giving up the one to what the slot held. The new reference is taken first,
// so that pointing a slot at what it already holds never ends the object.
template <class T>
void Rebind(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}
