/*
 * Creates sprite and font objects that carry state but draw nothing. Each factory checks its
 * pointers, then hands out an object whose single reference belongs to the caller. A shared base
 * template counts references and keeps the device referenced for as long as the object lives. The
 * last Release deletes the object, which gives the device reference back.
 */
#include "platform/d3dx9core.h"

#include <atomic>
#include <cstring>

namespace {

// Both objects hold their device until released.
template <class Base>
class DeviceChild : public Base {
public:
    explicit DeviceChild(IDirect3DDevice9* device) : m_device(device) { m_device->AddRef(); }
    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (std::memcmp(&iid, &IID_IUnknown, sizeof(GUID)) == 0) {
            this->AddRef();
            *ppv = static_cast<IUnknown*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because the object may already be deleted at the
        // return, when m_refs can no longer be read.
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT GetDevice(IDirect3DDevice9** pp) override
    {
        if (!pp)
            return D3DERR_INVALIDCALL;
        m_device->AddRef();
        *pp = m_device;
        return D3D_OK;
    }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

protected:
    ~DeviceChild() override { m_device->Release(); }

private:
    IDirect3DDevice9* m_device;
    std::atomic<ULONG> m_refs{1};
};

class Sprite final : public DeviceChild<ID3DXSprite> {
public:
    using DeviceChild::DeviceChild;
};

class Font final : public DeviceChild<ID3DXFont> {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc) : DeviceChild(device), m_desc(desc)
    {
        // Forces a terminator into the last of the 32 places, so a name that fills the array is
        // cut to 31 characters and stays a valid C string.
        m_desc.FaceName[LF_FACESIZE_D3DX - 1] = '\0';
    }
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = m_desc;
        return D3D_OK;
    }

private:
    D3DXFONT_DESCA m_desc;
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** pp)
{
    if (!device || !pp)
        return D3DERR_INVALIDCALL;
    *pp = new Sprite(device);
    return D3D_OK;
}

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** pp)
{
    if (!device || !desc || !pp)
        return D3DERR_INVALIDCALL;
    *pp = new Font(device, *desc);
    return D3D_OK;
}
