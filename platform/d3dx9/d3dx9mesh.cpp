/*
 * Keeps meshes and data buffers in ordinary memory, draws them through the device's user-pointer
 * calls, and builds them from parsed X file data. Loading runs from ParseXFile through
 * CollectFrameMeshes, which flattens the frame tree into meshes with transforms, to
 * BuildMeshFromXData, which merges them into one CpuMesh with an attribute number per face. That
 * number selects both the material record and the subset DrawSubset draws. Vertices are raw bytes
 * whose offsets come from DescribeFvfBytes, so the layout must be valid before vertex components
 * are touched. Optimising sorts faces by attribute and rebuilds the attribute table, which drawing
 * then uses in place of a scan.
 */
#include "platform/d3dx9/d3dx9mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/d3d9/fvf_bytes.h"
#include "platform/d3dx9/xfile.h"

namespace {

// Zero-filled bytes of a fixed size. As the vector is never resized, the pointer from
// GetBufferPointer stays valid for the life of the buffer.
class CpuBuffer final : public RefCountedObject<ID3DXBuffer> {
public:
    explicit CpuBuffer(DWORD n) : data_(n, 0) {}
    LPVOID GetBufferPointer() override { return data_.empty() ? nullptr : data_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(data_.size()); }

private:
    std::vector<uint8_t> data_;
};

// A triangle list with three indices and one attribute number per face. The lock calls hand out
// pointers to the mesh's own storage, so writes take effect at once and unlocking has nothing to
// do. The device may be null; the mesh can then be edited but not drawn.
class CpuMesh final : public RefCountedObject<ID3DXMesh> {
public:
    // An unusable fvf is not reported here; whoever creates a mesh checks the layout before or
    // after. IndexSize reads options_, so that must be set before the index storage is sized: 8
    // faces with 16-bit indices take 8 * 3 * 2 = 48 bytes. All faces start with attribute 0.
    CpuMesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device)
        : options_(options), fvf_(fvf), layout_(DescribeFvfBytes(fvf)), device_(device)
    {
        vertices_.assign(static_cast<size_t>(vertices) * layout_.stride, 0);
        indices_.assign(static_cast<size_t>(faces) * 3 * IndexSize(), 0);
        attributes_.assign(faces, 0);
        vertexCount_ = vertices;
        faceCount_ = faces;
        if (device_)
            device_->AddRef();
    }
    ~CpuMesh() override
    {
        if (device_)
            device_->Release();
    }

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return faceCount_; }
    DWORD GetNumVertices() override { return vertexCount_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return layout_.stride; }
    DWORD GetOptions() override { return options_; }
    // The caller receives a counted reference and must release it. A mesh without a device returns
    // D3D_OK and a null pointer.
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = device_;
        if (device_)
            device_->AddRef();
        return D3D_OK;
    }
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) override;
    HRESULT LockVertexBuffer(DWORD, LPVOID* data) override
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = vertices_.data();
        return D3D_OK;
    }
    HRESULT UnlockVertexBuffer() override { return D3D_OK; }
    // The pointer is to 16-bit or 32-bit values depending on D3DXMESH_32BIT. It goes stale when
    // OptimizeInplace runs, because the sort replaces the index storage; the same holds for the
    // attribute pointer.
    HRESULT LockIndexBuffer(DWORD, LPVOID* data) override
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = indices_.data();
        return D3D_OK;
    }
    HRESULT UnlockIndexBuffer() override { return D3D_OK; }
    // Call it first with a null table to learn the number of entries, then with room for that
    // many. *size is an output and is not read as a capacity.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override
    {
        if (!size)
            return D3DERR_INVALIDCALL;
        if (table)
            std::copy(table_.begin(), table_.end(), table);
        *size = static_cast<DWORD>(table_.size());
        return D3D_OK;
    }
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = attributes_.data();
        return D3D_OK;
    }
    HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override;
    // Replaces the whole table without comparing it with the attribute buffer. A size of 0 empties
    // it, which sends DrawSubset back to scanning the attributes.
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override
    {
        if (size && !table)
            return D3DERR_INVALIDCALL;
        table_.assign(table, table + size);
        return D3D_OK;
    }

    bool Valid() const { return layout_.valid; }
    UINT IndexSize() const { return (options_ & D3DXMESH_32BIT) ? 4 : 2; }
    // i counts corners, so corner k of face f is f * 3 + k; it is not range checked. Going through
    // memcpy avoids reading the byte storage as another type.
    DWORD Index(size_t i) const
    {
        if (IndexSize() == 4) {
            uint32_t v;
            std::memcpy(&v, indices_.data() + i * 4, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, indices_.data() + i * 2, 2);
        return v;
    }
    // With 16-bit storage the upper half of v is dropped, so v must be below 65536. The creation
    // functions ensure this by requiring 32-bit indices above 65535 vertices.
    void SetIndex(size_t i, DWORD v)
    {
        if (IndexSize() == 4) {
            uint32_t w = v;
            std::memcpy(indices_.data() + i * 4, &w, 4);
        } else {
            uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(indices_.data() + i * 2, &w, 2);
        }
    }
    // Relies on the position being the first component of a vertex, at offset 0.
    const float* Position(DWORD v) const { return reinterpret_cast<const float*>(vertices_.data() + static_cast<size_t>(v) * layout_.stride); }
    uint8_t* VertexBytes(DWORD v) { return vertices_.data() + static_cast<size_t>(v) * layout_.stride; }
    const FvfBytes& Layout() const { return layout_; }

private:
    HRESULT DrawFaces(const std::vector<DWORD>& faceIndices);
    void SortByAttribute(DWORD* faceRemap);

    DWORD options_;
    DWORD fvf_;
    // Byte offsets of the vertex components; a negative normal, diffuse or specular offset means
    // the vertex has none.
    FvfBytes layout_;
    // Counted reference, or null.
    IDirect3DDevice9* device_;
    DWORD vertexCount_ = 0;
    DWORD faceCount_ = 0;
    std::vector<uint8_t> vertices_;
    std::vector<uint8_t> indices_;
    std::vector<DWORD> attributes_;
    // Face ranges by attribute. Empty until an optimisation, a clone or SetAttributeTable fills
    // it.
    std::vector<D3DXATTRIBUTERANGE> table_;
};

// Draws the listed faces in one call. It finds the range of vertices they use and passes just that
// part, with indices made relative to its start.
HRESULT CpuMesh::DrawFaces(const std::vector<DWORD>& faces)
{
    if (faces.empty())
        return D3D_OK;
    // lo starts at the largest value so that the first index replaces it. The early return for an
    // empty list keeps this start value from being used.
    DWORD lo = 0xFFFFFFFFu, hi = 0;
    for (DWORD f : faces)
        for (int k = 0; k < 3; ++k) {
            DWORD v = Index(static_cast<size_t>(f) * 3 + k);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // Checked before any vertex is read, so an index past the end fails the call instead of
    // reading beyond the storage.
    if (hi >= vertexCount_)
        return D3DERR_INVALIDCALL;
    device_->SetFVF(fvf_);
    const uint8_t* base = vertices_.data() + static_cast<size_t>(lo) * layout_.stride;
    // The spread counts here, not the vertex numbers. Faces using vertices 70000 to 70100 get
    // indices 0 to 100 and a vertex count of 101, and so still fit 16 bits.
    if (hi - lo < 65536) {
        std::vector<uint16_t> idx;
        idx.reserve(faces.size() * 3);
        for (DWORD f : faces)
            for (int k = 0; k < 3; ++k)
                idx.push_back(static_cast<uint16_t>(Index(static_cast<size_t>(f) * 3 + k) - lo));
        return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, hi - lo + 1, static_cast<UINT>(faces.size()),
                                               idx.data(), D3DFMT_INDEX16, base, layout_.stride);
    }
    // Too wide a vertex range for 16-bit indices: draw the corners expanded.
    std::vector<uint8_t> expanded(faces.size() * 3 * layout_.stride);
    size_t at = 0;
    for (DWORD f : faces)
        for (int k = 0; k < 3; ++k, at += layout_.stride)
            std::memcpy(expanded.data() + at, vertices_.data() + static_cast<size_t>(Index(static_cast<size_t>(f) * 3 + k)) * layout_.stride,
                        layout_.stride);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(faces.size()), expanded.data(), layout_.stride);
}

// A filled table takes precedence over the attribute buffer, so later changes to the attributes do
// not alter what is drawn until the table is rebuilt or emptied. An attribute that no face has
// draws nothing and returns D3D_OK.
HRESULT CpuMesh::DrawSubset(DWORD attribId)
{
    if (!device_)
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> faces;
    if (!table_.empty()) {
        for (const D3DXATTRIBUTERANGE& r : table_) {
            if (r.AttribId != attribId)
                continue;
            // The second condition cuts off a range that reaches past the last face, since
            // SetAttributeTable accepts ranges unchecked.
            for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount && f < faceCount_; ++f)
                faces.push_back(f);
        }
    } else {
        for (DWORD f = 0; f < faceCount_; ++f)
            if (attributes_[f] == attribId)
                faces.push_back(f);
    }
    return DrawFaces(faces);
}

// Copies the mesh into another vertex format or index width. Vertex and face order stay the same,
// which is why the attribute table can be taken over as it is.
HRESULT CpuMesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh)
{
    if (!cloneMesh)
        return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    // Sixteen-bit indices are allowed up to 65535 vertices, which makes 65534 the highest index.
    if ((options & D3DXMESH_32BIT) == 0 && vertexCount_ > 65535)
        return D3DERR_INVALIDCALL;
    auto* m = new (std::nothrow) CpuMesh(faceCount_, vertexCount_, options, fvf, device ? device : device_);
    if (!m)
        return E_OUTOFMEMORY;
    // The layout is tested after construction; releasing the sole reference gives the new mesh up
    // again.
    if (!m->Valid()) {
        m->Release();
        return D3DERR_INVALIDCALL;
    }
    const FvfBytes& s = layout_;
    const FvfBytes& d = m->Layout();
    for (DWORD v = 0; v < vertexCount_; ++v) {
        const uint8_t* src = vertices_.data() + static_cast<size_t>(v) * s.stride;
        uint8_t* dst = m->VertexBytes(v);
        // Components present in both formats are copied at their own offsets. Those missing in the
        // source stay zero from the constructor, apart from the diffuse colour below.
        std::memcpy(dst, src, std::min(s.positionSize, d.positionSize));
        if (s.normal >= 0 && d.normal >= 0)
            std::memcpy(dst + d.normal, src + s.normal, 12);
        // Zero would mean transparent black, so a source without colours yields opaque white.
        if (d.diffuse >= 0) {
            DWORD white = 0xFFFFFFFFu;
            std::memcpy(dst + d.diffuse, s.diffuse >= 0 ? src + s.diffuse : reinterpret_cast<const uint8_t*>(&white), 4);
        }
        if (s.specular >= 0 && d.specular >= 0)
            std::memcpy(dst + d.specular, src + s.specular, 4);
        for (UINT t = 0; t < std::min(s.texCount, d.texCount); ++t)
            std::memcpy(dst + d.tex[t], src + s.tex[t], std::min(s.texSize[t], d.texSize[t]));
    }
    // Going through Index and SetIndex converts between 16-bit and 32-bit storage.
    for (size_t i = 0; i < static_cast<size_t>(faceCount_) * 3; ++i)
        m->SetIndex(i, Index(i));
    DWORD* attr = nullptr;
    m->LockAttributeBuffer(0, &attr);
    std::copy(attributes_.begin(), attributes_.end(), attr);
    m->SetAttributeTable(table_.data(), static_cast<DWORD>(table_.size()));
    *cloneMesh = m;
    return D3D_OK;
}

// Merges vertices that lie within epsilon on each axis, then matches faces by the edges they
// share. The caller provides room for three entries per face; entry f * 3 + k belongs to the edge
// from corner k to the next, and is 0xFFFFFFFF when no other face shares it.
HRESULT CpuMesh::GenerateAdjacency(float epsilon, DWORD* adjacency)
{
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    // Point representatives: the first vertex at (nearly) the same place.
    std::vector<DWORD> rep(vertexCount_);
    std::vector<DWORD> order(vertexCount_);
    for (DWORD v = 0; v < vertexCount_; ++v)
        order[v] = v;
    // Sorting by x lets the search below stop at the first vertex more than epsilon away in x,
    // rather than compare every pair.
    std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return Position(a)[0] < Position(b)[0]; });
    for (DWORD v = 0; v < vertexCount_; ++v)
        rep[v] = v;
    for (size_t i = 0; i < order.size(); ++i) {
        DWORD a = order[i];
        // A vertex that already joined another is skipped, so each representative stands for
        // itself and one lookup in rep is enough.
        if (rep[a] != a)
            continue;
        for (size_t j = i + 1; j < order.size() && Position(order[j])[0] - Position(a)[0] <= epsilon; ++j) {
            DWORD b = order[j];
            const float* pa = Position(a);
            const float* pb = Position(b);
            if (std::fabs(pa[1] - pb[1]) <= epsilon && std::fabs(pa[2] - pb[2]) <= epsilon && rep[b] == b)
                rep[b] = a;
        }
    }
    std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> edges;
    for (DWORD f = 0; f < faceCount_; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD a = rep[Index(f * 3 + k)], b = rep[Index(f * 3 + (k + 1) % 3)];
            // Ordering the two ends makes the key the same whichever way a face runs along the
            // edge.
            edges[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    for (DWORD f = 0; f < faceCount_; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD a = rep[Index(f * 3 + k)], b = rep[Index(f * 3 + (k + 1) % 3)];
            DWORD n = 0xFFFFFFFFu;
            // Takes the first other face on the edge, so with three or more faces sharing it the
            // rest are not reported. For faces (0, 1, 2) and (2, 1, 3), the shared edge 1-2 gives
            // adjacency[1] = 1 and adjacency[3] = 0.
            for (DWORD g : edges[{std::min(a, b), std::max(a, b)}])
                if (g != f) {
                    n = g;
                    break;
                }
            adjacency[f * 3 + k] = n;
        }
    return D3D_OK;
}

// Reorders the faces so that each attribute forms one run, then builds the table from the runs.
// faceRemap, when given, receives the old face number for each new one. Attributes {1, 0, 1, 0}
// give the order {1, 3, 0, 2} and two ranges of two faces, starting at 0 and 2.
void CpuMesh::SortByAttribute(DWORD* faceRemap)
{
    std::vector<DWORD> order(faceCount_);
    for (DWORD f = 0; f < faceCount_; ++f)
        order[f] = f;
    // A stable sort keeps faces of equal attribute in their former order.
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });
    std::vector<uint8_t> idx(indices_.size());
    std::vector<DWORD> attr(faceCount_);
    const UINT isz = IndexSize();
    for (DWORD n = 0; n < faceCount_; ++n) {
        std::memcpy(idx.data() + static_cast<size_t>(n) * 3 * isz, indices_.data() + static_cast<size_t>(order[n]) * 3 * isz, 3 * isz);
        attr[n] = attributes_[order[n]];
        if (faceRemap)
            faceRemap[n] = order[n];
    }
    // The new arrays must be in place before the table is built, because the loop below reads
    // attributes_ and Index in sorted order.
    indices_ = std::move(idx);
    attributes_ = std::move(attr);
    table_.clear();
    for (DWORD f = 0; f < faceCount_;) {
        D3DXATTRIBUTERANGE r{attributes_[f], f, 0, 0xFFFFFFFFu, 0};
        DWORD hi = 0;
        // The inner loop advances f itself and runs at least once, as the first face matches its
        // own attribute; that is what ends the outer loop.
        for (; f < faceCount_ && attributes_[f] == r.AttribId; ++f, ++r.FaceCount)
            for (int k = 0; k < 3; ++k) {
                DWORD v = Index(static_cast<size_t>(f) * 3 + k);
                r.VertexStart = std::min(r.VertexStart, v);
                hi = std::max(hi, v);
            }
        r.VertexCount = hi - r.VertexStart + 1;
        table_.push_back(r);
    }
}

HRESULT CpuMesh::OptimizeInplace(DWORD flags, const DWORD*, DWORD* adjacencyOut, DWORD* faceRemap,
                                 ID3DXBuffer** vertexRemap)
{
    // Faces are ordered by attribute (with or without the attribute-sort flag,
    // as every optimisation does); vertices keep their order.
    (void)flags;
    SortByAttribute(faceRemap);
    // Computed after the sort, so the entries use the new face numbers. Epsilon 0 joins vertices
    // with equal coordinates only.
    if (adjacencyOut)
        GenerateAdjacency(0.0f, adjacencyOut);
    if (vertexRemap) {
        *vertexRemap = nullptr;
        HRESULT hr = D3DXCreateBuffer(vertexCount_ * sizeof(DWORD), vertexRemap);
        if (FAILED(hr))
            return hr;
        auto* remap = static_cast<DWORD*>((*vertexRemap)->GetBufferPointer());
        // Vertices are not moved, so the remap is the identity.
        for (DWORD v = 0; v < vertexCount_; ++v)
            remap[v] = v;
    }
    return D3D_OK;
}

// Works on a clone and leaves this mesh as it is. The clone goes to the caller only when the
// optimisation succeeds; otherwise it is released.
HRESULT CpuMesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh)
{
    if (!optMesh)
        return D3DERR_INVALIDCALL;
    *optMesh = nullptr;
    ID3DXMesh* copy = nullptr;
    // Optimisation bits are masked out, so the clone is made with the remaining options alone.
    DWORD keep = options_ & ~(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                              D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS | D3DXMESHOPT_DONOTSPLIT |
                              D3DXMESHOPT_DEVICEINDEPENDENT);
    HRESULT hr = CloneMeshFVF(keep, fvf_, device_, &copy);
    if (FAILED(hr))
        return hr;
    hr = copy->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    *optMesh = copy;
    return D3D_OK;
}

// Row-vector transform of a point and of a direction.
void TransformPoint(const D3DMATRIX& m, const float in[3], float out[3])
{
    // in and out must not overlap, because out is written while in is still being read. The fourth
    // column is not used, so there is no division by w.
    for (int c = 0; c < 3; ++c)
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + m.m[3][c];
}

void TransformNormal(const D3DMATRIX& m, const float in[3], float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c];
    // Rescales to unit length, as the matrix may contain scaling; a zero direction stays zero.
    float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (len > 0)
        for (int c = 0; c < 3; ++c)
            out[c] /= len;
}

// With row vectors the result applies a first and then b, which is why CollectFrameMeshes puts the
// child's matrix on the left.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

D3DMATRIX FromFloats(const float* f)
{
    D3DMATRIX r{};
    std::memcpy(r.m, f, sizeof(r.m));
    return r;
}

// Walks the frame tree depth first, a frame's own meshes before its children, and keeps meshes and
// transforms in step by index. A child moved by 2 in x inside a parent moved by 10 ends up at 12.
// The stored pointers refer into the frame data, which must outlive them.
void CollectFrameMeshes(const XFrameData& frame, const D3DMATRIX& parent, std::vector<const XMeshData*>& meshes,
                        std::vector<D3DMATRIX>& transforms)
{
    D3DMATRIX combined = Multiply(FromFloats(frame.transform), parent);
    for (const XMeshData& m : frame.meshes) {
        meshes.push_back(&m);
        transforms.push_back(combined);
    }
    for (const XFrameData& c : frame.children)
        CollectFrameMeshes(c, combined, meshes, transforms);
}

// An empty texture means that the material has none.
struct BuiltMaterial {
    D3DMATERIAL9 mat;
    std::string texture;
};

// An r, g, b, a colour of 0 to 1 as a packed colour; values outside the range
// (NaN included) are clamped.
D3DCOLOR ColourFromFloats(const float rgba[4])
{
    // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. The negated test sends NaN to 0,
    // because any comparison with NaN is false.
    auto byte = [](float v) -> DWORD {
        if (!(v > 0.0f))
            return 0;
        return v >= 1.0f ? 255u : static_cast<DWORD>(v * 255.0f + 0.5f);
    };
    return D3DCOLOR_ARGB(byte(rgba[3]), byte(rgba[0]), byte(rgba[1]), byte(rgba[2]));
}

D3DMATERIAL9 ToMaterial(const XMaterialData& m)
{
    D3DMATERIAL9 r{};
    r.Diffuse = {m.faceColour[0], m.faceColour[1], m.faceColour[2], m.faceColour[3]};
    r.Ambient = {0, 0, 0, 0};
    r.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
    r.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
    r.Power = m.power;
    return r;
}

}  // namespace

// Returns 0 for a format that DescribeFvfBytes does not accept.
UINT D3DXGetFVFVertexSize(DWORD fvf)
{
    FvfBytes l = DescribeFvfBytes(fvf);
    return l.valid ? l.stride : 0;
}

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = new (std::nothrow) CpuBuffer(numBytes);
    return *buffer ? D3D_OK : E_OUTOFMEMORY;
}

// Checks everything before allocating, so the mesh it creates has a valid layout and indices wide
// enough for its vertices.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh)
{
    if (!mesh || !device || numFaces == 0 || numVertices == 0)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (!(options & D3DXMESH_32BIT) && numVertices > 65535)
        return D3DERR_INVALIDCALL;
    if (!DescribeFvfBytes(fvf).valid)
        return D3DERR_INVALIDCALL;
    auto* m = new (std::nothrow) CpuMesh(numFaces, numVertices, options, fvf, device);
    if (!m)
        return E_OUTOFMEMORY;
    *mesh = m;
    return D3D_OK;
}

// Merges the given meshes into one, applying each transform. Vertices are split where one position
// has several normals, polygons become triangles, and each face's attribute is its index in the
// combined material list. The results that the caller asks for are handed over together at the
// end.
HRESULT BuildMeshFromXData(const XMeshData* const* meshes, const D3DMATRIX* transforms, DWORD meshCount,
                           DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                           ID3DXMesh** mesh)
{
    if (!device || !mesh || (meshCount && (!meshes || !transforms)))
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // The merged mesh has one vertex format, so a component is included when at least one mesh has
    // it. Meshes lacking it contribute zero normals, zero texture coordinates or white.
    bool anyNormals = false, anyTex = false, anyColours = false;
    for (DWORD i = 0; i < meshCount; ++i) {
        anyNormals |= meshes[i]->hasNormals;
        anyTex |= meshes[i]->hasTexCoords;
        anyColours |= meshes[i]->hasVertexColours;
    }
    struct Vertex {
        float p[3];
        float n[3];
        float t[2];
        D3DCOLOR diffuse;  // white for a mesh without vertex colours
    };
    std::vector<Vertex> verts;
    std::vector<DWORD> tris;
    std::vector<DWORD> attrs;
    std::vector<BuiltMaterial> mats;
    for (DWORD i = 0; i < meshCount; ++i) {
        const XMeshData& m = *meshes[i];
        const D3DMATRIX& xf = transforms[i];
        // Offsets that turn this mesh's own numbers into merged ones. If the first mesh has 100
        // positions and needs 4 copies, the second starts at vertex 104.
        const DWORD base = static_cast<DWORD>(verts.size());
        const DWORD matBase = static_cast<DWORD>(mats.size());
        // Positions keep their order; a position met with a second normal
        // gets a copy appended.
        std::vector<int64_t> normalOf(m.positions.size(), -1);
        for (size_t v = 0; v < m.positions.size(); ++v) {
            Vertex out{};
            TransformPoint(xf, m.positions[v].data(), out.p);
            if (m.hasTexCoords) {
                out.t[0] = m.texCoords[v][0];
                out.t[1] = m.texCoords[v][1];
            }
            out.diffuse = m.hasVertexColours ? ColourFromFloats(m.vertexColours[v].data()) : 0xFFFFFFFFu;
            verts.push_back(out);
        }
        // Copies already made for a position and normal pair. The map belongs to one mesh, since p
        // and n are numbered per mesh.
        std::map<std::pair<uint32_t, uint32_t>, DWORD> copies;
        // Gives the merged vertex for a face corner. The first normal met at a position is written
        // into the vertex itself; a different one gets a copy. If position 7 is used with normal 2
        // and then with 5, the second use appends a copy, and later uses of 7 with 5 find it in
        // the map.
        auto vertexFor = [&](size_t f, size_t k) -> DWORD {
            uint32_t p = m.faces[f][k];
            if (!m.hasNormals)
                return base + p;
            uint32_t n = m.normalFaces[f][k];
            if (normalOf[p] < 0 || normalOf[p] == n) {
                if (normalOf[p] < 0) {
                    normalOf[p] = n;
                    TransformNormal(xf, m.normals[n].data(), verts[base + p].n);
                }
                return base + p;
            }
            auto it = copies.find({p, n});
            if (it != copies.end())
                return it->second;
            Vertex copy = verts[base + p];
            TransformNormal(xf, m.normals[n].data(), copy.n);
            verts.push_back(copy);
            DWORD at = static_cast<DWORD>(verts.size() - 1);
            copies[{p, n}] = at;
            return at;
        };
        for (size_t f = 0; f < m.faces.size(); ++f) {
            DWORD first = vertexFor(f, 0);
            // Splits the polygon into a fan around its first corner: a quad 0, 1, 2, 3 gives 0, 1,
            // 2 and 0, 2, 3. A face of n corners yields n - 2 triangles, all with the same
            // material.
            for (size_t k = 1; k + 1 < m.faces[f].size(); ++k) {
                tris.push_back(first);
                tris.push_back(vertexFor(f, k));
                tris.push_back(vertexFor(f, k + 1));
                attrs.push_back(matBase + (m.materials.empty() ? 0 : m.faceMaterials[f]));
            }
        }
        // A mesh without materials still gets a grey default, so the attribute matBase given to
        // its faces refers to a real entry.
        if (m.materials.empty()) {
            BuiltMaterial def{};
            def.mat.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
            def.mat.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
            mats.push_back(def);
        } else {
            for (const XMaterialData& xm : m.materials)
                mats.push_back({ToMaterial(xm), xm.textureFilename});
        }
    }
    const DWORD faceCount = static_cast<DWORD>(attrs.size());
    if (faceCount == 0 || verts.empty())
        return D3DXERR_INVALIDDATA;
    DWORD opts = options;
    // Switches to 32-bit indices without being asked, as D3DXCreateMeshFVF would refuse this many
    // vertices with 16-bit ones.
    if (verts.size() > 65535)
        opts |= D3DXMESH_32BIT;
    const DWORD fvf = D3DFVF_XYZ | (anyNormals ? D3DFVF_NORMAL : 0) | (anyColours ? D3DFVF_DIFFUSE : 0) |
                      (anyTex ? D3DFVF_TEX1 : 0);
    ID3DXMesh* out = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(faceCount, static_cast<DWORD>(verts.size()), opts, fvf, device, &out);
    if (FAILED(hr))
        return hr;
    // The cast holds because D3DXCreateMeshFVF creates a CpuMesh.
    auto* cm = static_cast<CpuMesh*>(out);
    const FvfBytes& l = cm->Layout();
    for (DWORD v = 0; v < verts.size(); ++v) {
        uint8_t* dst = cm->VertexBytes(v);
        std::memcpy(dst, verts[v].p, 12);
        if (l.normal >= 0)
            std::memcpy(dst + l.normal, verts[v].n, 12);
        if (l.diffuse >= 0)
            std::memcpy(dst + l.diffuse, &verts[v].diffuse, 4);
        if (l.texCount)
            std::memcpy(dst + l.tex[0], verts[v].t, 8);
    }
    for (size_t i = 0; i < tris.size(); ++i)
        cm->SetIndex(i, tris[i]);
    DWORD* attr = nullptr;
    cm->LockAttributeBuffer(0, &attr);
    std::copy(attrs.begin(), attrs.end(), attr);

    ID3DXBuffer* adj = nullptr;
    ID3DXBuffer* matBuf = nullptr;
    ID3DXBuffer* fx = nullptr;
    // Releases whatever has been created so far. The caller's buffer pointers are not written
    // until the end, so none of them is left referring to a released object.
    auto fail = [&](HRESULT code) {
        if (adj) adj->Release();
        if (matBuf) matBuf->Release();
        if (fx) fx->Release();
        out->Release();
        return code;
    };
    if (adjacency) {
        if (FAILED(hr = D3DXCreateBuffer(faceCount * 3 * sizeof(DWORD), &adj)))
            return fail(hr);
        cm->GenerateAdjacency(0.0f, static_cast<DWORD*>(adj->GetBufferPointer()));
    }
    if (materials) {
        // One block holds the records followed by the texture names, so releasing the buffer frees
        // both. Two materials with the single name "a.bmp" need two records plus 6 bytes, counting
        // the terminator.
        size_t bytes = mats.size() * sizeof(D3DXMATERIAL);
        for (const BuiltMaterial& m : mats)
            if (!m.texture.empty())
                bytes += m.texture.size() + 1;
        if (FAILED(hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), &matBuf)))
            return fail(hr);
        auto* base = static_cast<uint8_t*>(matBuf->GetBufferPointer());
        auto* recs = reinterpret_cast<D3DXMATERIAL*>(base);
        char* text = reinterpret_cast<char*>(base + mats.size() * sizeof(D3DXMATERIAL));
        for (size_t i = 0; i < mats.size(); ++i) {
            recs[i].MatD3D = mats[i].mat;
            recs[i].pTextureFilename = nullptr;
            if (!mats[i].texture.empty()) {
                std::memcpy(text, mats[i].texture.c_str(), mats[i].texture.size() + 1);
                // Points into the same buffer, so the name is valid only while that buffer lives.
                recs[i].pTextureFilename = text;
                text += mats[i].texture.size() + 1;
            }
        }
    }
    if (effectInstances) {
        // One record per material, left zero filled as CpuBuffer creates it.
        if (FAILED(hr = D3DXCreateBuffer(static_cast<DWORD>(mats.size() * sizeof(D3DXEFFECTINSTANCE)), &fx)))
            return fail(hr);
    }
    // The caller takes over the one reference on each object.
    if (adjacency)
        *adjacency = adj;
    if (materials)
        *materials = matBuf;
    if (effectInstances)
        *effectInstances = fx;
    if (numMaterials)
        *numMaterials = static_cast<DWORD>(mats.size());
    *mesh = out;
    return D3D_OK;
}

HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh)
{
    if (!memory || !device || !mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    XFileData x;
    if (!ParseXFile(memory, sizeOfMemory, x))
        return D3DXERR_INVALIDDATA;
    std::vector<const XMeshData*> meshes;
    std::vector<D3DMATRIX> transforms;
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    // Meshes outside a frame use the identity, and the meshes within frames follow. The pointers
    // refer into x, which lives until BuildMeshFromXData has copied the data.
    for (const XMeshData& m : x.meshes) {
        meshes.push_back(&m);
        transforms.push_back(identity);
    }
    for (const XFrameData& f : x.frames)
        CollectFrameMeshes(f, identity, meshes, transforms);
    if (meshes.empty())
        return D3DXERR_INVALIDDATA;
    return BuildMeshFromXData(meshes.data(), transforms.data(), static_cast<DWORD>(meshes.size()), options, device,
                              adjacency, materials, effectInstances, numMaterials, mesh);
}

// Adds up the face normals at each vertex and normalises the sum. A vertex that no face uses gets
// a zero normal.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency)
{
    if (!mesh || !(mesh->GetFVF() & D3DFVF_NORMAL))
        return D3DERR_INVALIDCALL;
    const FvfBytes l = DescribeFvfBytes(mesh->GetFVF());
    if (!l.valid || l.positionSize < 12)
        return D3DERR_INVALIDCALL;
    const DWORD nv = mesh->GetNumVertices();
    const DWORD nf = mesh->GetNumFaces();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    uint8_t* vb = nullptr;
    void* ib = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&vb))))
        return D3DERR_INVALIDCALL;
    // The vertex lock is already held here, so it has to be undone before leaving.
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib))) {
        mesh->UnlockVertexBuffer();
        return D3DERR_INVALIDCALL;
    }
    auto index = [&](size_t i) -> DWORD {
        return wide ? static_cast<const uint32_t*>(ib)[i] : static_cast<const uint16_t*>(ib)[i];
    };
    auto pos = [&](DWORD v) { return reinterpret_cast<const float*>(vb + static_cast<size_t>(v) * l.stride); };
    // With adjacency, copies of one point (same position) share a normal.
    std::vector<DWORD> rep(nv);
    for (DWORD v = 0; v < nv; ++v)
        rep[v] = v;
    // Only the presence of adjacency matters; its entries are not read. emplace leaves an existing
    // key alone, so every copy of a point maps to its lowest vertex number.
    if (adjacency) {
        std::map<std::tuple<float, float, float>, DWORD> first;
        for (DWORD v = 0; v < nv; ++v) {
            const float* p = pos(v);
            auto [it, added] = first.emplace(std::make_tuple(p[0], p[1], p[2]), v);
            rep[v] = it->second;
        }
    }
    std::vector<float> acc(static_cast<size_t>(nv) * 3, 0.0f);
    bool bad = false;
    for (DWORD f = 0; f < nf; ++f) {
        DWORD a = index(f * 3), b = index(f * 3 + 1), c = index(f * 3 + 2);
        // A bad index stops the summing, and since normals are written only afterwards, the mesh
        // keeps its old ones.
        if (a >= nv || b >= nv || c >= nv) {
            bad = true;
            break;
        }
        const float *pa = pos(a), *pb = pos(b), *pc = pos(c);
        float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        // Left-handed, clockwise front faces: the normal is e1 x e2.
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The cross product is added at full length, which is twice the triangle's area, so larger
        // faces count for more. Corners (0, 0, 0), (0, 1, 0) and (1, 0, 0) add (0, 0, -1).
        for (DWORD v : {a, b, c})
            for (int k = 0; k < 3; ++k)
                acc[static_cast<size_t>(rep[v]) * 3 + k] += n[k];
    }
    if (!bad) {
        for (DWORD v = 0; v < nv; ++v) {
            const float* s = &acc[static_cast<size_t>(rep[v]) * 3];
            float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            float n[3] = {0, 0, 0};
            if (len > 0)
                for (int k = 0; k < 3; ++k)
                    n[k] = s[k] / len;
            std::memcpy(vb + static_cast<size_t>(v) * l.stride + l.normal, n, 12);
        }
    }
    // Reached after a bad index too, so both locks are released on either result.
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return bad ? D3DERR_INVALIDCALL : D3D_OK;
}
