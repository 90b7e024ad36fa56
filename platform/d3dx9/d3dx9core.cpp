#include "platform/d3dx9/d3dx9core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com_object.h"
#include "platform/gdi/gdi.h"

namespace {

// Both objects hold their device until released.
template <class Base>
class DeviceChild : public RefCountedObject<Base> {
public:
    explicit DeviceChild(IDirect3DDevice9* device) : m_device(device) { m_device->AddRef(); }
    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return this->AnswerQuery(iid, ppv, {&IID_IUnknown});
    }
    HRESULT GetDevice(IDirect3DDevice9** pp) override { return HandOutCounted(m_device, pp); }

protected:
    ~DeviceChild() override { m_device->Release(); }

private:
    IDirect3DDevice9* m_device;
};

// One queued sprite: its four corners (top-left, top-right, bottom-left,
// bottom-right), their texture coordinates, its colour and its sort depth.
struct QueuedSprite {
    IDirect3DTexture9* texture;
    D3DXVECTOR3 corner[4];
    float u0, v0, u1, v1;
    D3DCOLOR colour;
    float depth;
    size_t order;
    size_t group;  // the queue position of the texture's first sprite
};

struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);
struct SpaceVertex {  // XYZ | DIFFUSE | TEX1
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SpaceVertex) == 24);

constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kSpaceFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// 16-bit indices reach 65,536 vertices: four per sprite.
constexpr size_t kSpritesPerDraw = 16384;

enum class StateKind { Render, Stage, Sampler };
struct StateValue {
    StateKind kind;
    DWORD unit;
    DWORD type;
    DWORD value;
};

// The states that Begin sets, in the order it sets them.
constexpr StateValue kSpriteStates[] = {
    {StateKind::Render, 0, D3DRS_CULLMODE, D3DCULL_NONE},
    {StateKind::Render, 0, D3DRS_LIGHTING, FALSE},
    {StateKind::Render, 0, D3DRS_FOGENABLE, FALSE},
    {StateKind::Render, 0, D3DRS_SPECULARENABLE, FALSE},
    {StateKind::Render, 0, D3DRS_FILLMODE, D3DFILL_SOLID},
    {StateKind::Render, 0, D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {StateKind::Render, 0, D3DRS_STENCILENABLE, FALSE},
    {StateKind::Render, 0, D3DRS_CLIPPING, TRUE},
    {StateKind::Render, 0, D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {StateKind::Render, 0, D3DRS_COLORWRITEENABLE, 0xF},
    {StateKind::Stage, 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {StateKind::Stage, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {StateKind::Stage, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {StateKind::Stage, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {StateKind::Stage, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {StateKind::Stage, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {StateKind::Stage, 0, D3DTSS_TEXCOORDINDEX, 0},
    {StateKind::Stage, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {StateKind::Stage, 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {StateKind::Stage, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {StateKind::Sampler, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {StateKind::Sampler, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {StateKind::Sampler, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {StateKind::Sampler, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {StateKind::Sampler, 0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
};
// Alpha blending with a test that drops fully transparent texels, or both
// off, by D3DXSPRITE_ALPHABLEND.
constexpr StateValue kBlendOn[] = {
    {StateKind::Render, 0, D3DRS_ALPHABLENDENABLE, TRUE},
    {StateKind::Render, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {StateKind::Render, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {StateKind::Render, 0, D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {StateKind::Render, 0, D3DRS_ALPHATESTENABLE, TRUE},
    {StateKind::Render, 0, D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {StateKind::Render, 0, D3DRS_ALPHAREF, 0},
};
constexpr StateValue kBlendOff[] = {
    {StateKind::Render, 0, D3DRS_ALPHABLENDENABLE, FALSE},
    {StateKind::Render, 0, D3DRS_ALPHATESTENABLE, FALSE},
};
// Screen-space sprites are drawn in their order, not depth-tested.
constexpr StateValue kScreenSpace[] = {
    {StateKind::Render, 0, D3DRS_ZENABLE, D3DZB_FALSE},
};

class Sprite final : public DeviceChild<ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice9* device) : DeviceChild(device), m_dev(device)
    {
        D3DXMatrixIdentity(&m_transform);
        D3DXMatrixIdentity(&m_worldView);
    }

    HRESULT GetTransform(D3DXMATRIX* transform) override
    {
        if (!transform)
            return D3DERR_INVALIDCALL;
        *transform = m_transform;
        return D3D_OK;
    }
    HRESULT SetTransform(const D3DXMATRIX* transform) override
    {
        if (!transform)
            return D3DERR_INVALIDCALL;
        m_transform = *transform;
        return D3D_OK;
    }
    HRESULT SetWorldViewRH(const D3DXMATRIX* world, const D3DXMATRIX* view) override
    {
        return SetWorldView(world, view);
    }
    HRESULT SetWorldViewLH(const D3DXMATRIX* world, const D3DXMATRIX* view) override
    {
        return SetWorldView(world, view);
    }

    HRESULT Begin(DWORD flags) override
    {
        if (m_begun || m_lost)
            return D3DERR_INVALIDCALL;
        m_flags = flags;
        m_begun = true;
        if (!(flags & D3DXSPRITE_DONOTSAVESTATE))
            SaveStates();
        if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) {
            Apply(kSpriteStates);
            if (flags & D3DXSPRITE_ALPHABLEND)
                Apply(kBlendOn);
            else
                Apply(kBlendOff);
            if (!(flags & D3DXSPRITE_OBJECTSPACE))
                Apply(kScreenSpace);
        }
        return D3D_OK;
    }

    HRESULT Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* centre,
                 const D3DXVECTOR3* position, D3DCOLOR colour) override
    {
        if (!m_begun || !texture)
            return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc{};
        if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
            return D3DERR_INVALIDCALL;
        RECT r{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        if (src)
            r = *src;
        const D3DXVECTOR3 c = centre ? *centre : D3DXVECTOR3(0, 0, 0);
        const D3DXVECTOR3 p = position ? *position : D3DXVECTOR3(0, 0, 0);
        const float w = static_cast<float>(r.right - r.left);
        const float h = static_cast<float>(r.bottom - r.top);

        QueuedSprite s{};
        s.texture = texture;
        s.u0 = static_cast<float>(r.left) / static_cast<float>(desc.Width);
        s.v0 = static_cast<float>(r.top) / static_cast<float>(desc.Height);
        s.u1 = static_cast<float>(r.right) / static_cast<float>(desc.Width);
        s.v1 = static_cast<float>(r.bottom) / static_cast<float>(desc.Height);
        s.colour = colour;
        s.order = m_queue.size();
        const float cx[4] = {0, w, 0, w};
        const float cy[4] = {0, 0, h, h};
        D3DXVECTOR3 anchor;
        D3DXVec3TransformCoord(&anchor, &p, &m_transform);
        if ((m_flags & D3DXSPRITE_OBJECTSPACE) && (m_flags & D3DXSPRITE_BILLBOARD)) {
            // Turned to face the viewer: the corners lie in the view plane
            // around the anchor, sized by the transform's scale.
            const float sx = std::sqrt(m_transform._11 * m_transform._11 + m_transform._12 * m_transform._12 +
                                       m_transform._13 * m_transform._13);
            const float sy = std::sqrt(m_transform._21 * m_transform._21 + m_transform._22 * m_transform._22 +
                                       m_transform._23 * m_transform._23);
            D3DXVECTOR3 eye;
            D3DXVec3TransformCoord(&eye, &anchor, &m_worldView);
            for (int i = 0; i < 4; ++i)
                s.corner[i] = D3DXVECTOR3(eye.x + (cx[i] - c.x) * sx, eye.y - (cy[i] - c.y) * sy, eye.z);
            s.depth = eye.z;
        } else {
            for (int i = 0; i < 4; ++i) {
                const D3DXVECTOR3 local(cx[i] - c.x + p.x, cy[i] - c.y + p.y, p.z - c.z);
                D3DXVec3TransformCoord(&s.corner[i], &local, &m_transform);
            }
            s.depth = anchor.z;
            if (m_flags & D3DXSPRITE_OBJECTSPACE) {
                D3DXVECTOR3 eye;
                D3DXVec3TransformCoord(&eye, &anchor, &m_worldView);
                s.depth = eye.z;
            }
        }
        if (!(m_flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE))
            texture->AddRef();
        m_queue.push_back(s);
        return D3D_OK;
    }

    HRESULT Flush() override
    {
        if (!m_begun)
            return D3DERR_INVALIDCALL;
        if (m_queue.empty())
            return D3D_OK;
        Sort();
        const bool space = (m_flags & D3DXSPRITE_OBJECTSPACE) != 0;
        const bool billboard = space && (m_flags & D3DXSPRITE_BILLBOARD);
        D3DMATRIX world{}, view{};
        if (billboard) {
            // The corners are in view space already.
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            m_dev->GetTransform(D3DTS_WORLD, &world);
            m_dev->GetTransform(D3DTS_VIEW, &view);
            m_dev->SetTransform(D3DTS_WORLD, &identity);
            m_dev->SetTransform(D3DTS_VIEW, &identity);
        }
        m_dev->SetFVF(space ? kSpaceFvf : kScreenFvf);
        HRESULT result = D3D_OK;
        size_t i = 0;
        while (i < m_queue.size()) {
            size_t end = i + 1;
            while (end < m_queue.size() && end - i < kSpritesPerDraw && m_queue[end].texture == m_queue[i].texture)
                ++end;
            m_dev->SetTexture(0, m_queue[i].texture);
            HRESULT hr = space ? DrawRun<SpaceVertex>(i, end) : DrawRun<ScreenVertex>(i, end);
            if (FAILED(hr))
                result = hr;
            i = end;
        }
        if (billboard) {
            m_dev->SetTransform(D3DTS_WORLD, &world);
            m_dev->SetTransform(D3DTS_VIEW, &view);
        }
        DropQueue();
        return result;
    }

    HRESULT End() override
    {
        if (!m_begun)
            return D3DERR_INVALIDCALL;
        HRESULT hr = Flush();
        RestoreStates();
        m_begun = false;
        return hr;
    }

    HRESULT OnLostDevice() override
    {
        DropQueue();
        DropSavedStates();
        m_begun = false;
        m_lost = true;
        return D3D_OK;
    }
    HRESULT OnResetDevice() override
    {
        m_lost = false;
        return D3D_OK;
    }

protected:
    ~Sprite() override
    {
        DropQueue();
        DropSavedStates();
    }

private:
    HRESULT SetWorldView(const D3DXMATRIX* world, const D3DXMATRIX* view)
    {
        D3DXMATRIX w, v;
        D3DXMatrixIdentity(&w);
        D3DXMatrixIdentity(&v);
        if (world)
            w = *world;
        if (view)
            v = *view;
        D3DXMatrixMultiply(&m_worldView, &w, &v);
        return D3D_OK;
    }

    template <size_t N>
    void Apply(const StateValue (&states)[N])
    {
        for (const StateValue& s : states)
            SetState(s);
    }
    void SetState(const StateValue& s)
    {
        switch (s.kind) {
        case StateKind::Render: m_dev->SetRenderState(s.type, s.value); break;
        case StateKind::Stage: m_dev->SetTextureStageState(s.unit, s.type, s.value); break;
        case StateKind::Sampler: m_dev->SetSamplerState(s.unit, s.type, s.value); break;
        }
    }
    StateValue GetState(const StateValue& s)
    {
        StateValue out = s;
        out.value = 0;
        switch (s.kind) {
        case StateKind::Render: m_dev->GetRenderState(s.type, &out.value); break;
        case StateKind::Stage: m_dev->GetTextureStageState(s.unit, s.type, &out.value); break;
        case StateKind::Sampler: m_dev->GetSamplerState(s.unit, s.type, &out.value); break;
        }
        return out;
    }
    template <size_t N>
    void Save(const StateValue (&states)[N])
    {
        for (const StateValue& s : states)
            m_saved.push_back(GetState(s));
    }

    void SaveStates()
    {
        m_saved.clear();
        Save(kSpriteStates);
        Save(kBlendOn);
        Save(kScreenSpace);
        m_dev->GetFVF(&m_savedFvf);
        m_dev->GetTexture(0, &m_savedTexture);
        m_hasSaved = true;
    }
    void RestoreStates()
    {
        if (!m_hasSaved)
            return;
        for (const StateValue& s : m_saved)
            SetState(s);
        m_dev->SetFVF(m_savedFvf);
        m_dev->SetTexture(0, m_savedTexture);
        DropSavedStates();
    }
    void DropSavedStates()
    {
        SafeRelease(m_savedTexture);
        m_saved.clear();
        m_hasSaved = false;
    }

    void Sort()
    {
        const bool byTexture = (m_flags & D3DXSPRITE_SORT_TEXTURE) != 0;
        int depthOrder = 0;
        if (m_flags & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK)
            depthOrder = 1;
        else if (m_flags & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT)
            depthOrder = -1;
        if (!byTexture && depthOrder == 0)
            return;
        // Textures are grouped in the order of their first sprite.
        if (byTexture) {
            std::unordered_map<IDirect3DTexture9*, size_t> firstUse;
            for (QueuedSprite& s : m_queue)
                s.group = firstUse.emplace(s.texture, s.order).first->second;
        }
        std::stable_sort(m_queue.begin(), m_queue.end(), [&](const QueuedSprite& a, const QueuedSprite& b) {
            if (depthOrder != 0 && a.depth != b.depth)
                return depthOrder > 0 ? a.depth < b.depth : a.depth > b.depth;
            return byTexture && a.group < b.group;
        });
    }

    static void Fill(ScreenVertex& v, const D3DXVECTOR3& p, D3DCOLOR c, float u, float t)
    {
        v = {p.x, p.y, p.z, 1.0f, c, u, t};
    }
    static void Fill(SpaceVertex& v, const D3DXVECTOR3& p, D3DCOLOR c, float u, float t)
    {
        v = {p.x, p.y, p.z, c, u, t};
    }

    template <class Vertex>
    HRESULT DrawRun(size_t begin, size_t end)
    {
        const size_t n = end - begin;
        m_vertexBytes.resize(n * 4 * sizeof(Vertex));
        m_indices.resize(n * 6);
        Vertex* v = reinterpret_cast<Vertex*>(m_vertexBytes.data());
        for (size_t k = 0; k < n; ++k) {
            const QueuedSprite& s = m_queue[begin + k];
            Fill(v[k * 4 + 0], s.corner[0], s.colour, s.u0, s.v0);
            Fill(v[k * 4 + 1], s.corner[1], s.colour, s.u1, s.v0);
            Fill(v[k * 4 + 2], s.corner[2], s.colour, s.u0, s.v1);
            Fill(v[k * 4 + 3], s.corner[3], s.colour, s.u1, s.v1);
            const WORD b = static_cast<WORD>(k * 4);
            const WORD idx[6] = {b, static_cast<WORD>(b + 1), static_cast<WORD>(b + 2), static_cast<WORD>(b + 2),
                                 static_cast<WORD>(b + 1), static_cast<WORD>(b + 3)};
            std::memcpy(&m_indices[k * 6], idx, sizeof(idx));
        }
        return m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(n * 4),
                                             static_cast<UINT>(n * 2), m_indices.data(), D3DFMT_INDEX16,
                                             m_vertexBytes.data(), sizeof(Vertex));
    }

    void DropQueue()
    {
        if (!(m_flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE))
            for (QueuedSprite& s : m_queue)
                s.texture->Release();
        m_queue.clear();
    }

    IDirect3DDevice9* m_dev;
    D3DXMATRIX m_transform;
    D3DXMATRIX m_worldView;
    DWORD m_flags = 0;
    bool m_begun = false;
    bool m_lost = false;
    std::vector<QueuedSprite> m_queue;
    std::vector<BYTE> m_vertexBytes;
    std::vector<WORD> m_indices;
    std::vector<StateValue> m_saved;
    DWORD m_savedFvf = 0;
    IDirect3DBaseTexture9* m_savedTexture = nullptr;
    bool m_hasSaved = false;
};

class Font final : public DeviceChild<ID3DXFont> {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc) : DeviceChild(device), m_desc(desc)
    {
        m_desc.FaceName[LF_FACESIZE_D3DX - 1] = '\0';
    }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = m_desc;
        return D3D_OK;
    }

    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour) override;

private:
    // The rows of the text as they are drawn: line breaks split them (not
    // with DT_SINGLELINE), prefix marks are taken out and tabs widened.
    std::vector<std::string> Rows(LPCSTR text, size_t length, DWORD format, int tabWidth, HDC dc) const;

    D3DXFONT_DESCA m_desc;
};

std::vector<std::string> Font::Rows(LPCSTR text, size_t length, DWORD format, int tabWidth, HDC dc) const
{
    std::vector<std::string> rows(1);
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool lead = (static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0x9F) ||
                          (static_cast<unsigned char>(c) >= 0xE0 && static_cast<unsigned char>(c) <= 0xFC);
        if (lead && i + 1 < length) {  // a two-byte character is never a mark
            rows.back() += c;
            rows.back() += text[++i];
            continue;
        }
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (format & DT_SINGLELINE)
                continue;
            rows.emplace_back();
            continue;
        }
        if (c == '&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < length && text[i + 1] == '&')
                rows.back() += text[++i];
            continue;
        }
        if (c == '\t' && (format & DT_EXPANDTABS) && tabWidth > 0) {
            // Spaces up to the next tab stop, measured in the font.
            std::string& row = rows.back();
            SIZE extent{};
            GetTextExtentPoint32A(dc, row.c_str(), static_cast<int>(row.size()), &extent);
            const LONG stop = (extent.cx / tabWidth + 1) * tabWidth;
            for (int guard = 0; guard < 256 && extent.cx < stop; ++guard) {
                row += ' ';
                GetTextExtentPoint32A(dc, row.c_str(), static_cast<int>(row.size()), &extent);
            }
            continue;
        }
        rows.back() += c;
    }
    return rows;
}

INT Font::DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour)
{
    if (!text || !rect)
        return 0;
    const size_t length = count < 0 ? std::strlen(text) : std::min(static_cast<size_t>(count), std::strlen(text));
    IDirect3DDevice9* device = nullptr;
    if (FAILED(GetDevice(&device)) || !device)
        return 0;
    HFONT font = CreateFontA(m_desc.Height, static_cast<int>(m_desc.Width), 0, 0, static_cast<int>(m_desc.Weight),
                             m_desc.Italic ? 1 : 0, 0, 0, m_desc.CharSet, m_desc.OutputPrecision, CLIP_DEFAULT_PRECIS,
                             m_desc.Quality, m_desc.PitchAndFamily, m_desc.FaceName);
    HDC dc = CreateCompatibleDC(nullptr);
    INT drawnHeight = 0;
    IDirect3DTexture9* texture = nullptr;
    HBITMAP bitmap = nullptr;
    if (font && dc) {
        SelectObject(dc, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        const std::vector<std::string> rows = Rows(text, length, format, 8 * std::max<LONG>(metrics.tmAveCharWidth, 1), dc);
        const int rowHeight = std::max<LONG>(metrics.tmHeight, 1);
        int width = 0;
        for (const std::string& row : rows) {
            SIZE extent{};
            GetTextExtentPoint32A(dc, row.c_str(), static_cast<int>(row.size()), &extent);
            width = std::max<int>(width, extent.cx);
        }
        int height = rowHeight * static_cast<int>(rows.size());
        drawnHeight = height;
        if (!(format & DT_NOCLIP)) {
            width = std::min<int>(width, std::max<LONG>(rect->right - rect->left, 0));
            height = std::min<int>(height, std::max<LONG>(rect->bottom - rect->top, 0));
        }
        // Far beyond any screen: a text this size is refused.
        if (width > 4096 || height > 4096)
            width = height = 0;
        void* bits = nullptr;
        bitmap = CreateDib32(dc, width, height, &bits);
        if (bitmap && bits &&
            SUCCEEDED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) &&
            texture) {
            // White on black; the brightness of each pixel becomes its
            // alpha, so the colour tints the text alone.
            SelectObject(dc, bitmap);
            std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, 0xFFFFFF);
            for (size_t r = 0; r < rows.size(); ++r)
                TextOutA(dc, 0, static_cast<int>(r) * rowHeight, rows[r].c_str(), static_cast<int>(rows[r].size()));
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
                const auto* source = static_cast<const BYTE*>(bits);
                for (int y = 0; y < height; ++y) {
                    auto* out = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                    const BYTE* in = source + static_cast<size_t>(y) * width * 4;
                    for (int x = 0; x < width; ++x) {
                        const BYTE level = std::max({in[x * 4], in[x * 4 + 1], in[x * 4 + 2]});
                        out[x] = static_cast<DWORD>(level) << 24 | 0xFFFFFFu;
                    }
                }
                texture->UnlockRect(0);
                const D3DXVECTOR3 position(static_cast<float>(rect->left), static_cast<float>(rect->top), 0.0f);
                if (sprite) {
                    sprite->Draw(texture, nullptr, nullptr, &position, colour);
                } else {
                    ID3DXSprite* own = nullptr;
                    if (SUCCEEDED(D3DXCreateSprite(device, &own)) && own) {
                        if (SUCCEEDED(own->Begin(D3DXSPRITE_ALPHABLEND))) {
                            own->Draw(texture, nullptr, nullptr, &position, colour);
                            own->End();
                        }
                        own->Release();
                    }
                }
            }
        }
    }
    if (texture)
        texture->Release();
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    if (font)
        DeleteObject(font);
    device->Release();
    return drawnHeight;
}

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
