/*
 * Turns X file data into frame hierarchies with meshes, skins and keyframed animation, and plays
 * and skins the result. Loading parses the memory block, builds frames and mesh containers through
 * the caller's allocator, converts animation keys to time-sorted tracks, registers the named
 * frames' matrices with a controller and applies time 0. From then on, advancing the controller
 * samples its first set and writes straight into those frame matrices, so the frames must stay
 * alive while the controller is advanced. Skin data is kept per bone and inverted to per-vertex
 * lists on demand, which feed both the blended-mesh conversion and the software skinning. Matrices
 * follow the row-vector convention, so a child's matrix stands left of its parent's.
 */
#include "platform/d3dx9/d3dx9anim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3d9/fvf_bytes.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/d3dx9/xfile.h"

// ---------------------------------------------------------------------------
// Quaternions

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    // The axis need not have unit length. The quaternion holds half the angle: 90 degrees about z
    // gives (0, 0, 0.707, 0.707).
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
    return out;
}

// The length is taken before anything is written, so out may be the same object as q. A zero
// quaternion stays zero instead of being divided by 0.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    const float len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    if (len > 0)
        *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
    else
        *out = D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

// Expects unit quaternions and does not normalize the result.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t)
{
    float dot = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    float sign = 1.0f;
    // q and -q are the same rotation, so a negative dot product means the other sign of b is
    // nearer. Flipping it makes the blend take the short way round.
    if (dot < 0) {
        dot = -dot;
        sign = -1.0f;
    }
    float ka, kb;
    // Nearly equal rotations make sin(theta) approach 0, and rounding can push the dot product
    // above 1, where acos has no result. Below about 1.8 degrees between the quaternions, plain
    // linear weights replace the division.
    if (dot > 0.9995f) {
        ka = 1.0f - t;
        kb = t;
    } else {
        const float theta = std::acos(dot);
        const float s = std::sin(theta);
        // The weights follow the arc at constant speed: with theta at 90 degrees and t = 0.5 both
        // are 0.707, not 0.5.
        ka = std::sin((1.0f - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    kb *= sign;
    *out = D3DXQUATERNION(ka * a->x + kb * b->x, ka * a->y + kb * b->y, ka * a->z + kb * b->z, ka * a->w + kb * b->w);
    return out;
}

// q has to be a unit quaternion for a pure rotation. (0, 0, 0.707, 0.707) gives _11 = 0 and _12 =
// 1, so the x axis turns to y. A zero quaternion comes out as the identity.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                      0, 0, 0, 1);
    return out;
}

// Expects a pure rotation in the upper 3x3 part, without scale or mirror; D3DXMatrixDecompose
// strips both before calling. The branches choose a component that is well away from 0, because
// the other three are found by dividing by it.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0) {
        // s is four times w. The identity has trace 3, so s = 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        // Here s is four times x. Half a turn about x has trace -1 and would make the first
        // formula divide by 0, while this one gives s = 4 and x = 1.
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 > m->_33) {
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    return D3DXQuaternionNormalize(out, &q);
}

// Splits a matrix into scale, then rotation, then translation, the order in which
// AnimationController multiplies them back. The translation is written before the axes are tested,
// so a failed call may have changed it while scale and rotation are untouched. Shear is not
// detected.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                            const D3DXMATRIX* m)
{
    if (!outScale || !outRotation || !outTranslation || !m)
        return D3DERR_INVALIDCALL;
    *outTranslation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    // With row vectors each row is one rotated axis times its scale, so the row's length is the
    // scale.
    D3DXVECTOR3 rows[3] = {{m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
    float s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = D3DXVec3Length(&rows[i]);
        // A collapsed axis has no direction left to derive a rotation from, and the next line
        // would divide by 0.
        if (s[i] == 0.0f)
            return D3DERR_INVALIDCALL;
        rows[i] = rows[i] / s[i];
    }
    // A mirrored matrix keeps its mirror in the scale.
    D3DXVECTOR3 c;
    // The sign of this triple product is the sign of the determinant. The mirror goes to x
    // whichever axis caused it: diag(1, 1, -1) becomes scale (-1, 1, 1) with half a turn about y,
    // which multiplies back to the same matrix.
    D3DXVec3Cross(&c, &rows[0], &rows[1]);
    if (D3DXVec3Dot(&c, &rows[2]) < 0) {
        s[0] = -s[0];
        rows[0] = -rows[0];
    }
    *outScale = D3DXVECTOR3(s[0], s[1], s[2]);
    D3DXMATRIX r(rows[0].x, rows[0].y, rows[0].z, 0, rows[1].x, rows[1].y, rows[1].z, 0, rows[2].x, rows[2].y,
                 rows[2].z, 0, 0, 0, 0, 1);
    D3DXQuaternionRotationMatrix(outRotation, &r);
    return D3D_OK;
}

namespace {

// A vertex blended by n matrices stores n - 1 weights, as the last one is 1 minus the others.
// Counts without a case of their own, 1 included, get a plain position without weights.
DWORD BlendPositionFvf(DWORD matrices)
{
    switch (matrices) {
    case 2: return D3DFVF_XYZB1;
    case 3: return D3DFVF_XYZB2;
    case 4: return D3DFVF_XYZB3;
    default: return D3DFVF_XYZ;
    }
}

// Index access of a locked index buffer of either width.
struct Indices {
    // Borrowed from the lock, so an Indices object must not be used after the buffer is unlocked.
    const void* data;
    bool wide;
    // There is no range check on i, and the returned vertex number has to be checked by the caller
    // before it indexes anything.
    DWORD operator[](size_t i) const
    {
        return wide ? static_cast<const uint32_t*>(data)[i] : static_cast<const uint16_t*>(data)[i];
    }
};

// Also used by FaceBones for sums over three corners, where the weight can exceed 1.
struct Influence {
    DWORD bone;
    float weight;
};

// Stores influences per bone. The numbers of bones and vertices are fixed at construction, so the
// bone array is not reallocated and offset matrix pointers handed out stay good for the object's
// life.
class SkinInfo final : public RefCountedObject<ID3DXSkinInfo> {
public:
    SkinInfo(DWORD vertices, DWORD fvf, DWORD bones) : vertices_(vertices), fvf_(fvf), bones_(bones)
    {
        for (Bone& b : bones_)
            D3DXMatrixIdentity(&b.offset);
    }

    DWORD GetNumBones() override { return static_cast<DWORD>(bones_.size()); }
    // The text belongs to the bone; a later SetBoneName on the same bone can invalidate the
    // pointer.
    LPCSTR GetBoneName(DWORD bone) override { return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr; }
    HRESULT SetBoneName(DWORD bone, LPCSTR name) override
    {
        if (bone >= bones_.size() || !name)
            return D3DERR_INVALIDCALL;
        bones_[bone].name = name;
        return D3D_OK;
    }
    // Hands out the stored matrix itself, so writing through the pointer changes the skin.
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override
    {
        return bone < bones_.size() ? &bones_[bone].offset : nullptr;
    }
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* m) override
    {
        if (bone >= bones_.size() || !m)
            return D3DERR_INVALIDCALL;
        bones_[bone].offset = *m;
        return D3D_OK;
    }
    DWORD GetNumBoneInfluences(DWORD bone) override
    {
        return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
    }
    // Both arrays must have room for GetNumBoneInfluences(bone) entries; no size is passed to
    // check against.
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override
    {
        if (bone >= bones_.size() || !vertices || !weights)
            return D3DERR_INVALIDCALL;
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return D3D_OK;
    }
    // Replaces the bone's whole list, and n = 0 clears it, with null arrays allowed. All vertex
    // numbers are checked before anything is stored: PerVertex indexes with them unchecked, and a
    // refused call keeps the old list.
    HRESULT SetBoneInfluence(DWORD bone, DWORD n, const DWORD* vertices, const float* weights) override
    {
        if (bone >= bones_.size() || (n && (!vertices || !weights)))
            return D3DERR_INVALIDCALL;
        for (DWORD i = 0; i < n; ++i)
            if (vertices[i] >= vertices_)
                return D3DERR_INVALIDCALL;
        bones_[bone].vertices.assign(vertices, vertices + n);
        bones_[bone].weights.assign(weights, weights + n);
        return D3D_OK;
    }
    // Influences with a weight of 0 or less are not counted, since PerVertex drops them.
    HRESULT GetMaxVertexInfluences(DWORD* out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        DWORD most = 0;
        for (const auto& list : PerVertex())
            most = std::max<DWORD>(most, static_cast<DWORD>(list.size()));
        *out = most;
        return D3D_OK;
    }
    HRESULT GetMaxFaceInfluences(ID3DXMesh* mesh, DWORD numFaces, DWORD* out) override;
    DWORD GetFVF() override { return fvf_; }
    HRESULT SetFVF(DWORD fvf) override
    {
        // UpdateSkinnedMesh reads and writes a 12-byte position at the start of each vertex, so a
        // layout without one is refused here, as it is at creation.
        if (D3DXGetFVFVertexSize(fvf) == 0 || DescribeFvfBytes(fvf).positionSize < 12)
            return D3DERR_INVALIDCALL;
        fvf_ = fvf;
        return D3D_OK;
    }
    DWORD GetNumVertices() override { return vertices_; }
    HRESULT ConvertToBlendedMesh(ID3DXMesh* mesh, DWORD options, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                 DWORD* faceRemap, ID3DXBuffer** vertexRemap, DWORD* maxFaceInfl,
                                 DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                 ID3DXMesh** outMesh) override;
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                              LPCVOID src, LPVOID dst) override;

private:
    struct Bone {
        std::string name;
        D3DXMATRIX offset;
        // Parallel to `weights`: entry i of both describes one influence, so the two lists must
        // keep the same length.
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };

    // Influences of each vertex with a weight above 0, heaviest first.
    std::vector<std::vector<Influence>> PerVertex() const
    {
        // Built anew on each call, so callers fetch it once before their loops.
        std::vector<std::vector<Influence>> out(vertices_);
        for (DWORD b = 0; b < bones_.size(); ++b)
            for (size_t i = 0; i < bones_[b].vertices.size(); ++i)
                if (bones_[b].weights[i] > 0)
                    out[bones_[b].vertices[i]].push_back({b, bones_[b].weights[i]});
        // Bones are visited in ascending order and the sort is stable, so equal weights stay in
        // bone order and the result is repeatable.
        for (auto& list : out)
            std::stable_sort(list.begin(), list.end(),
                             [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
        return out;
    }

    DWORD vertices_;
    DWORD fvf_;
    std::vector<Bone> bones_;
};

// The bones of one face: the union of its corners' influences, heaviest
// (summed over the corners) first, at most `limit` of them, in bone order.
std::vector<DWORD> FaceBones(const std::vector<std::vector<Influence>>& perVertex, const DWORD corners[3],
                             size_t limit)
{
    // The map merges a bone shared by several corners: weights 0.6, 0.5 and 0.2 count as 1.3. It
    // also yields bones in ascending order, which decides ties in the stable sort below.
    std::map<DWORD, float> sum;
    for (int k = 0; k < 3; ++k)
        for (const Influence& in : perVertex[corners[k]])
            sum[in.bone] += in.weight;
    std::vector<Influence> all;
    for (const auto& [bone, w] : sum)
        all.push_back({bone, w});
    std::stable_sort(all.begin(), all.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    // The lightest bones are dropped. ConvertToBlendedMesh makes up for the lost weight by
    // rescaling each vertex.
    if (all.size() > limit)
        all.resize(limit);
    std::vector<DWORD> bones;
    for (const Influence& in : all)
        bones.push_back(in.bone);
    // ConvertToBlendedMesh feeds these lists to std::set_union, which needs them ascending.
    std::sort(bones.begin(), bones.end());
    return bones;
}

// Counts the distinct bones of each face without the cap that ConvertToBlendedMesh applies, so the
// result can be larger than the width of the converted mesh. `out` is written only on success.
HRESULT SkinInfo::GetMaxFaceInfluences(ID3DXMesh* mesh, DWORD numFaces, DWORD* out)
{
    if (!mesh || !out || numFaces > mesh->GetNumFaces() || mesh->GetNumVertices() != vertices_)
        return D3DERR_INVALIDCALL;
    void* ib = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib)))
        return D3DERR_INVALIDCALL;
    Indices idx{ib, (mesh->GetOptions() & D3DXMESH_32BIT) != 0};
    const auto perVertex = PerVertex();
    DWORD most = 0;
    HRESULT hr = D3D_OK;
    for (DWORD f = 0; f < numFaces; ++f) {
        DWORD c[3] = {idx[f * 3], idx[f * 3 + 1], idx[f * 3 + 2]};
        // FaceBones would index the per-vertex list out of range with these. The loop is left by
        // break, not return, so the index buffer still gets unlocked.
        if (c[0] >= vertices_ || c[1] >= vertices_ || c[2] >= vertices_) {
            hr = D3DERR_INVALIDCALL;
            break;
        }
        most = std::max<DWORD>(most, static_cast<DWORD>(FaceBones(perVertex, c, SIZE_MAX).size()));
    }
    mesh->UnlockIndexBuffer();
    if (SUCCEEDED(hr))
        *out = most;
    return hr;
}

// Splits the mesh into groups that can each be drawn with one small set of bone matrices. It
// collects the bones of each face, packs faces into groups, copies the vertices per group with
// weights in that group's bone order, then writes the new mesh and the combination table. On
// success the caller owns the mesh, the table and the optional vertex remap; faceRemap is a
// caller's array with room for one entry per face.
HRESULT SkinInfo::ConvertToBlendedMesh(ID3DXMesh* mesh, DWORD options, const DWORD*, DWORD* adjacencyOut,
                                       DWORD* faceRemap, ID3DXBuffer** vertexRemap, DWORD* maxFaceInfl,
                                       DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                       ID3DXMesh** outMesh)
{
    if (!mesh || !outMesh || !boneCombinationTable || !numBoneCombinations)
        return D3DERR_INVALIDCALL;
    *outMesh = nullptr;
    *boneCombinationTable = nullptr;
    if (vertexRemap)
        *vertexRemap = nullptr;
    const DWORD srcFvf = mesh->GetFVF();
    const DWORD nv = mesh->GetNumVertices();
    const DWORD nf = mesh->GetNumFaces();
    // The weights are inserted right behind a 12-byte position, so a source that already has blend
    // weights or transformed positions can't be converted.
    if ((srcFvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || nv != vertices_ || nf == 0)
        return D3DERR_INVALIDCALL;
    const UINT srcStride = mesh->GetNumBytesPerVertex();

    const auto perVertex = PerVertex();
    // Bones of every face and the matrices per group.
    void* ib = nullptr;
    DWORD* attr = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib)))
        return D3DERR_INVALIDCALL;
    if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr))) {
        mesh->UnlockIndexBuffer();
        return D3DERR_INVALIDCALL;
    }
    const Indices idx{ib, (mesh->GetOptions() & D3DXMESH_32BIT) != 0};
    // Indices and attributes are copied out here so that both locks can be given back before the
    // grouping starts.
    std::vector<std::array<DWORD, 3>> corners(nf);
    std::vector<DWORD> faceAttr(attr, attr + nf);
    std::vector<std::vector<DWORD>> faceBones(nf);
    DWORD width = 1;
    bool bad = false;
    for (DWORD f = 0; f < nf && !bad; ++f) {
        for (int k = 0; k < 3; ++k) {
            corners[f][k] = idx[static_cast<size_t>(f) * 3 + k];
            bad |= corners[f][k] >= nv;
        }
        // A bad corner must not reach FaceBones, which indexes perVertex with it. The loop then
        // ends, and the error is returned once both buffers are unlocked.
        if (!bad) {
            faceBones[f] = FaceBones(perVertex, corners[f].data(), D3DX_MAX_BLEND_BONES);
            // The width ends up as the bone count of the widest face after the cap, and at least
            // 1. That guarantees that any single face fits into a group of its own.
            width = std::max<DWORD>(width, static_cast<DWORD>(faceBones[f].size()));
        }
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    if (bad)
        return D3DERR_INVALIDCALL;

    // Faces of one attribute are packed greedily into groups of at most
    // `width` bones, attributes in ascending order.
    struct Group {
        DWORD attrib;
        std::vector<DWORD> bones;  // ascending
        std::vector<DWORD> faces;
    };
    std::vector<Group> groups;
    std::vector<DWORD> attribs = faceAttr;
    std::sort(attribs.begin(), attribs.end());
    attribs.erase(std::unique(attribs.begin(), attribs.end()), attribs.end());
    for (DWORD a : attribs) {
        // The search below starts at the first group of this attribute, so faces with different
        // attributes don't share a group.
        const size_t first = groups.size();
        for (DWORD f = 0; f < nf; ++f) {
            if (faceAttr[f] != a)
                continue;
            bool placed = false;
            for (size_t g = first; g < groups.size() && !placed; ++g) {
                // The face joins the first group whose merged bone set still fits. With width 4,
                // {1,2,3} and a face using {2,3,5} merge to {1,2,3,5}; a later face using {6}
                // would make 5 bones and has to look further.
                std::vector<DWORD> u;
                std::set_union(groups[g].bones.begin(), groups[g].bones.end(), faceBones[f].begin(), faceBones[f].end(),
                               std::back_inserter(u));
                if (u.size() <= width) {
                    groups[g].bones = std::move(u);
                    groups[g].faces.push_back(f);
                    placed = true;
                }
            }
            if (!placed)
                groups.push_back({a, faceBones[f], {f}});
        }
    }

    // Vertices are copied per group, with the weights of the group's bones.
    const DWORD weights = width - 1;
    const DWORD dstFvf = (srcFvf & ~D3DFVF_POSITION_MASK) | BlendPositionFvf(width);
    std::vector<DWORD> origin;  // new vertex -> source vertex
    std::vector<std::vector<float>> blend;
    std::vector<DWORD> newIndices;
    struct Range {
        DWORD faceStart, faceCount, vertexStart, vertexCount;
    };
    std::vector<Range> ranges;
    std::vector<DWORD> faceOrigin;
    for (const Group& g : groups) {
        Range r{static_cast<DWORD>(faceOrigin.size()), static_cast<DWORD>(g.faces.size()),
                static_cast<DWORD>(origin.size()), 0};
        // Starts empty for each group, so a source vertex used by two groups is copied twice. That
        // is needed because a weight slot stands for a different bone in each group.
        std::map<DWORD, DWORD> copyOf;
        for (DWORD f : g.faces) {
            faceOrigin.push_back(f);
            for (int k = 0; k < 3; ++k) {
                const DWORD v = corners[f][k];
                auto it = copyOf.find(v);
                if (it == copyOf.end()) {
                    // One slot per bone of the group, in the group's order. Influences of bones
                    // outside the group are left out.
                    std::vector<float> w(g.bones.size(), 0.0f);
                    float total = 0;
                    for (const Influence& in : perVertex[v])
                        for (size_t s = 0; s < g.bones.size(); ++s)
                            if (g.bones[s] == in.bone) {
                                w[s] = in.weight;
                                total += in.weight;
                            }
                    // The last weight is implied as 1 minus the others, so the kept ones must sum
                    // to 1: 0.5 and 0.3 become 0.625 and 0.375. A vertex with no kept influence
                    // follows the group's first bone fully.
                    if (total > 0)
                        for (float& x : w)
                            x /= total;
                    else if (!w.empty())
                        w[0] = 1.0f;
                    it = copyOf.emplace(v, static_cast<DWORD>(origin.size())).first;
                    origin.push_back(v);
                    blend.push_back(std::move(w));
                }
                newIndices.push_back(it->second);
            }
        }
        // A group's vertices are appended without a gap, so a start and a count describe them.
        r.vertexCount = static_cast<DWORD>(origin.size()) - r.vertexStart;
        ranges.push_back(r);
    }

    // These flags ask for optimization and are no creation options, so they are removed before the
    // mesh is created.
    DWORD createOptions = options & ~(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                      D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS | D3DXMESHOPT_DONOTSPLIT |
                                      D3DXMESHOPT_DEVICEINDEPENDENT);
    // Beyond 65535 vertices, indices would be cut by the 16-bit branch that fills the index buffer
    // below.
    if (origin.size() > 65535)
        createOptions |= D3DXMESH_32BIT;
    IDirect3DDevice9* device = nullptr;
    // GetDevice adds a reference, which is given back as soon as the mesh has been created.
    mesh->GetDevice(&device);
    ID3DXMesh* out = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(nf, static_cast<DWORD>(origin.size()), createOptions, dstFvf, device, &out);
    if (device)
        device->Release();
    if (FAILED(hr))
        return hr;
    const UINT dstStride = out->GetNumBytesPerVertex();
    // The copy below relies on the new vertex being the source vertex plus the weights and nothing
    // else. Any other stride would make it write in the wrong places, so the conversion stops
    // here.
    if (dstStride != srcStride + 4 * weights) {
        out->Release();
        return D3DERR_INVALIDCALL;
    }
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    void* outIb = nullptr;
    DWORD* outAttr = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&src));
    out->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&dst));
    for (size_t v = 0; v < origin.size(); ++v) {
        const BYTE* s = src + static_cast<size_t>(origin[v]) * srcStride;
        BYTE* d = dst + v * dstStride;
        // Position first, then the weights, then the rest of the source vertex. With a 32-byte
        // source and width 3 the new stride is 40, and a normal moves from byte 12 to byte 20.
        std::memcpy(d, s, 12);
        for (DWORD k = 0; k < weights; ++k) {
            // A group with fewer bones than the width fills its spare slots with 0. Two bones at
            // width 4 store 0.7, 0.3 and 0, and the implied fourth weight is 0.
            const float w = k < blend[v].size() ? blend[v][k] : 0.0f;
            std::memcpy(d + 12 + 4 * k, &w, 4);
        }
        std::memcpy(d + 12 + 4 * weights, s + 12, srcStride - 12);
    }
    out->UnlockVertexBuffer();
    mesh->UnlockVertexBuffer();
    out->LockIndexBuffer(0, &outIb);
    const bool wide = (out->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < newIndices.size(); ++i) {
        if (wide)
            static_cast<uint32_t*>(outIb)[i] = newIndices[i];
        else
            static_cast<uint16_t*>(outIb)[i] = static_cast<uint16_t>(newIndices[i]);
    }
    out->UnlockIndexBuffer();
    out->LockAttributeBuffer(0, &outAttr);
    std::vector<D3DXATTRIBUTERANGE> table;
    for (size_t g = 0; g < groups.size(); ++g) {
        // The new mesh's attribute is the group number. The source attribute survives only in the
        // combination table.
        for (DWORD f = 0; f < ranges[g].faceCount; ++f)
            outAttr[ranges[g].faceStart + f] = static_cast<DWORD>(g);
        table.push_back({static_cast<DWORD>(g), ranges[g].faceStart, ranges[g].faceCount, ranges[g].vertexStart,
                         ranges[g].vertexCount});
    }
    out->UnlockAttributeBuffer();
    // Faces and vertices were written group after group, so the ranges already describe the
    // buffers and no sorting is needed.
    out->SetAttributeTable(table.data(), static_cast<DWORD>(table.size()));

    // The combinations, their bone ids stored behind them in the same buffer.
    ID3DXBuffer* combos = nullptr;
    // One allocation holds the records followed by `width` ids per group: 3 groups of width 4 have
    // 12 ids behind 3 records. The BoneId pointers lead into this same buffer, so they are valid
    // only as long as it lives.
    hr = D3DXCreateBuffer(static_cast<DWORD>(groups.size() * (sizeof(D3DXBONECOMBINATION) + width * sizeof(DWORD))),
                          &combos);
    if (FAILED(hr)) {
        out->Release();
        return hr;
    }
    auto* rec = static_cast<D3DXBONECOMBINATION*>(combos->GetBufferPointer());
    auto* ids = reinterpret_cast<DWORD*>(rec + groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        rec[g] = {groups[g].attrib, ranges[g].faceStart, ranges[g].faceCount, ranges[g].vertexStart,
                  ranges[g].vertexCount, ids + g * width};
        // Each group gets `width` entries, with UNUSED32 in those past its own bones, so a reader
        // has to skip that value before using it as a bone number.
        for (DWORD k = 0; k < width; ++k)
            rec[g].BoneId[k] = k < groups[g].bones.size() ? groups[g].bones[k] : UNUSED32;
    }
    // Entry i names the source vertex that new vertex i was copied from. If the buffer can't be
    // made, the finished mesh and table are released here, as they have not been handed out yet.
    if (vertexRemap) {
        hr = D3DXCreateBuffer(static_cast<DWORD>(origin.size() * sizeof(DWORD)), vertexRemap);
        if (FAILED(hr)) {
            combos->Release();
            out->Release();
            return hr;
        }
        std::memcpy((*vertexRemap)->GetBufferPointer(), origin.data(), origin.size() * sizeof(DWORD));
    }
    if (faceRemap)
        std::copy(faceOrigin.begin(), faceOrigin.end(), faceRemap);
    if (adjacencyOut)
        out->GenerateAdjacency(0.0f, adjacencyOut);
    if (maxFaceInfl)
        *maxFaceInfl = width;
    *numBoneCombinations = static_cast<DWORD>(groups.size());
    *boneCombinationTable = combos;
    *outMesh = out;
    return D3D_OK;
}

// Skins in software. The stored offset matrices are not applied, so the caller multiplies them
// into boneTransforms, which needs an entry for each bone that has influences. Source and
// destination may be the same buffer but must not overlap partly, because the first step is a
// memcpy.
HRESULT SkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTranspose,
                                    LPCVOID srcVertices, LPVOID dstVertices)
{
    if (!boneTransforms || !srcVertices || !dstVertices)
        return D3DERR_INVALIDCALL;
    const UINT stride = D3DXGetFVFVertexSize(fvf_);
    // Size of the position block in bytes, which is also where the normal begins.
    const UINT pos = DescribeFvfBytes(fvf_).positionSize;
    if (stride == 0 || pos < 12)
        return D3DERR_INVALIDCALL;
    const bool normals = (fvf_ & D3DFVF_NORMAL) != 0;
    const auto* src = static_cast<const BYTE*>(srcVertices);
    auto* dst = static_cast<BYTE*>(dstVertices);
    if (src != dst)
        std::memcpy(dst, src, static_cast<size_t>(stride) * vertices_);
    const auto perVertex = PerVertex();
    for (DWORD v = 0; v < vertices_; ++v) {
        // A vertex without influences keeps the position and normal copied from the source.
        if (perVertex[v].empty())
            continue;
        D3DXVECTOR3 p, n;
        // Position and normal are read into locals before the vertex is written, which is what
        // makes skinning in place work.
        std::memcpy(&p, src + static_cast<size_t>(v) * stride, 12);
        if (normals)
            std::memcpy(&n, src + static_cast<size_t>(v) * stride + pos, 12);
        D3DXVECTOR3 outP(0, 0, 0), outN(0, 0, 0);
        // Weights are used as stored. They have to sum to 1: at a total of 0.8 with identity
        // matrices, (10, 0, 0) would land at (8, 0, 0).
        for (const Influence& in : perVertex[v]) {
            D3DXVECTOR3 t;
            D3DXVec3TransformCoord(&t, &p, &boneTransforms[in.bone]);
            outP += t * in.weight;
            if (normals) {
                // Without inverse transposes the bone matrices stand in, which keeps normals
                // upright for rotation and uniform scale but not for uneven scale. The length is
                // corrected after the sum.
                D3DXVec3TransformNormal(&t, &n, boneInvTranspose ? &boneInvTranspose[in.bone] : &boneTransforms[in.bone]);
                outN += t * in.weight;
            }
        }
        std::memcpy(dst + static_cast<size_t>(v) * stride, &outP, 12);
        if (normals) {
            D3DXVec3Normalize(&outN, &outN);
            std::memcpy(dst + static_cast<size_t>(v) * stride + pos, &outN, 12);
        }
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Animation

struct AnimationTrack {
    std::string name;  // the frame it moves
    // The three lists are independent and may differ in length and key times. Each must ascend by
    // time, which TrackFromFile sees to, and an empty one means that the component is not
    // animated.
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
};

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) { return a + (b - a) * t; }

// The key pair around `ticks` and the fraction between them.
template <class Key>
bool Bracket(const std::vector<Key>& keys, double ticks, size_t& i0, size_t& i1, float& t)
{
    // The outputs stay unset here, so callers may use them only after a true result.
    if (keys.empty())
        return false;
    // Times before the first key or after the last hold that key; there is no blend from the last
    // key back to the first.
    if (ticks <= keys.front().Time) {
        i0 = i1 = 0;
        t = 0;
        return true;
    }
    if (ticks >= keys.back().Time) {
        i0 = i1 = keys.size() - 1;
        t = 0;
        return true;
    }
    // The tests above leave `ticks` strictly between the first and last key, so the scan stops
    // inside the list. Keys at 0, 10 and 20 with ticks 14 give i0 = 1, i1 = 2 and t = 0.4. Among
    // keys of equal time, the last one is the starting key.
    size_t hi = 1;
    while (hi < keys.size() && keys[hi].Time <= ticks)
        ++hi;
    i0 = hi - 1;
    i1 = hi;
    const double span = keys[i1].Time - keys[i0].Time;
    t = span > 0 ? static_cast<float>((ticks - keys[i0].Time) / span) : 0.0f;
    return true;
}

// Keys are timed in ticks while the period and sampling positions are in seconds; tps_ converts
// between them.
class KeyframedSet final : public RefCountedObject<ID3DXKeyframedAnimationSet> {
public:
    KeyframedSet(std::string name, double ticksPerSecond, std::vector<AnimationTrack> tracks)
        : name_(std::move(name)), tps_(ticksPerSecond), tracks_(std::move(tracks))
    {
    }

    LPCSTR GetName() override { return name_.c_str(); }
    // The latest key of any track ends the set, found from the last entries alone because the
    // lists ascend by time. A last key at tick 9600 with 4800 ticks per second gives 2 seconds.
    double GetPeriod() override
    {
        float last = 0;
        for (const AnimationTrack& a : tracks_) {
            if (!a.scale.empty()) last = std::max(last, a.scale.back().Time);
            if (!a.rotation.empty()) last = std::max(last, a.rotation.back().Time);
            if (!a.translation.empty()) last = std::max(last, a.translation.back().Time);
        }
        return last / tps_;
    }
    double GetSourceTicksPerSecond() override { return tps_; }
    UINT GetNumAnimations() override { return static_cast<UINT>(tracks_.size()); }
    HRESULT GetAnimationNameByIndex(UINT i, LPCSTR* name) override
    {
        if (i >= tracks_.size() || !name)
            return D3DERR_INVALIDCALL;
        *name = tracks_[i].name.c_str();
        return D3D_OK;
    }
    UINT GetNumScaleKeys(UINT a) override { return CountKeys(a, &AnimationTrack::scale); }
    HRESULT GetScaleKeys(UINT a, D3DXKEY_VECTOR3* keys) override { return GetKeys(a, &AnimationTrack::scale, keys); }
    HRESULT SetScaleKey(UINT a, UINT k, const D3DXKEY_VECTOR3* v) override
    {
        return SetKey(a, &AnimationTrack::scale, k, v);
    }
    UINT GetNumRotationKeys(UINT a) override { return CountKeys(a, &AnimationTrack::rotation); }
    HRESULT GetRotationKeys(UINT a, D3DXKEY_QUATERNION* keys) override
    {
        return GetKeys(a, &AnimationTrack::rotation, keys);
    }
    HRESULT SetRotationKey(UINT a, UINT k, const D3DXKEY_QUATERNION* v) override
    {
        return SetKey(a, &AnimationTrack::rotation, k, v);
    }
    UINT GetNumTranslationKeys(UINT a) override { return CountKeys(a, &AnimationTrack::translation); }
    HRESULT GetTranslationKeys(UINT a, D3DXKEY_VECTOR3* keys) override
    {
        return GetKeys(a, &AnimationTrack::translation, keys);
    }
    HRESULT SetTranslationKey(UINT a, UINT k, const D3DXKEY_VECTOR3* v) override
    {
        return SetKey(a, &AnimationTrack::translation, k, v);
    }
    // Samples one track at a position in seconds, repeating the set endlessly. A component without
    // keys leaves its output untouched, so callers fill in defaults first, as
    // AnimationController::Apply does.
    HRESULT GetSRT(double position, UINT a, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) override
    {
        if (a >= tracks_.size() || !scale || !rotation || !translation)
            return D3DERR_INVALIDCALL;
        const double period = GetPeriod();
        double local = position;
        if (period > 0) {
            // fmod keeps the sign of the position: with a period of 2, -0.5 stays -0.5 and is
            // moved to 1.5. A position of exactly one period wraps to 0, so it shows the start and
            // not the last key.
            local = std::fmod(position, period);
            if (local < 0)
                local += period;
        } else {
            // A period of 0 has nothing to wrap and would break fmod, so the set is sampled at
            // tick 0.
            local = 0;
        }
        const double ticks = local * tps_;
        const AnimationTrack& t = tracks_[a];
        size_t i0, i1;
        float f;
        if (Bracket(t.scale, ticks, i0, i1, f))
            *scale = Lerp(t.scale[i0].Value, t.scale[i1].Value, f);
        if (Bracket(t.rotation, ticks, i0, i1, f))
            D3DXQuaternionSlerp(rotation, &t.rotation[i0].Value, &t.rotation[i1].Value, f);
        if (Bracket(t.translation, ticks, i0, i1, f))
            *translation = Lerp(t.translation[i0].Value, t.translation[i1].Value, f);
        return D3D_OK;
    }

private:
    // The pointer to member picks the scale, rotation or translation list, letting the three kinds
    // of key share one implementation.
    template <class Key>
    UINT CountKeys(UINT a, std::vector<Key> AnimationTrack::*list) const
    {
        return a < tracks_.size() ? static_cast<UINT>((tracks_[a].*list).size()) : 0;
    }
    // `keys` needs room for the whole list, whose length the matching GetNum...Keys method
    // returns.
    template <class Key>
    HRESULT GetKeys(UINT a, std::vector<Key> AnimationTrack::*list, Key* keys)
    {
        if (a >= tracks_.size() || !keys)
            return D3DERR_INVALIDCALL;
        std::copy((tracks_[a].*list).begin(), (tracks_[a].*list).end(), keys);
        return D3D_OK;
    }
    // Replaces an existing key, its time included, and can't add one. Nothing is sorted again, so
    // the caller must keep the new time between those of the neighbours or Bracket and GetPeriod
    // go by a wrong order.
    template <class Key>
    HRESULT SetKey(UINT a, std::vector<Key> AnimationTrack::*list, UINT k, const Key* v)
    {
        if (a >= tracks_.size() || !v || k >= (tracks_[a].*list).size())
            return D3DERR_INVALIDCALL;
        (tracks_[a].*list)[k] = *v;
        return D3D_OK;
    }

    std::string name_;
    double tps_;
    std::vector<AnimationTrack> tracks_;
};

// Holds one clock and writes the sampled pose through pointers registered by name. The sets are
// owned by reference, but the output pointers are borrowed and must stay valid for as long as time
// is advanced.
class AnimationController final : public RefCountedObject<ID3DXAnimationController> {
public:
    // Takes over the reference the caller holds on each set, without an AddRef; the destructor
    // gives them back.
    explicit AnimationController(std::vector<KeyframedSet*> sets) : sets_(std::move(sets)) {}
    ~AnimationController() override
    {
        for (KeyframedSet* s : sets_)
            s->Release();
    }

    // A delta of 0 is useful: it writes the pose of the current time without moving the clock,
    // which the loader relies on.
    HRESULT AdvanceTime(double delta, ID3DXAnimationCallbackHandler*) override
    {
        time_ += delta;
        Apply();
        return D3D_OK;
    }
    // Only the clock changes; the outputs keep their old pose until the next AdvanceTime.
    HRESULT ResetTime() override
    {
        time_ = 0;
        return D3D_OK;
    }
    double GetTime() override { return time_; }
    UINT GetNumAnimationSets() override { return static_cast<UINT>(sets_.size()); }
    HRESULT GetAnimationSet(UINT i, ID3DXKeyframedAnimationSet** out) override
    {
        if (!out || i >= sets_.size())
            return D3DERR_INVALIDCALL;
        // The caller gets a reference of its own and has to release it.
        sets_[i]->AddRef();
        *out = sets_[i];
        return D3D_OK;
    }
    // Adds up the tracks of all sets, so a frame animated in two sets counts twice.
    UINT GetMaxNumAnimationOutputs() override
    {
        UINT n = 0;
        for (KeyframedSet* s : sets_)
            n += s->GetNumAnimations();
        return n;
    }
    HRESULT RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                                    D3DXVECTOR3* translation) override
    {
        if (!name || (!matrix && !scale && !rotation && !translation))
            return D3DERR_INVALIDCALL;
        Output o{name, matrix, scale, rotation, translation, {1, 1, 1}, {}, {0, 0, 0}};
        // Components without keys keep what the matrix holds now.
        if (matrix && FAILED(D3DXMatrixDecompose(&o.restScale, &o.restRotation, &o.restTranslation, matrix))) {
            // A matrix with a collapsed axis can't be split, so only its translation is kept. All
            // three values are set again here because the failed split may have filled some of
            // them.
            o.restScale = {1, 1, 1};
            o.restRotation = {};
            o.restTranslation = {matrix->_41, matrix->_42, matrix->_43};
        }
        // A name has one output. Registering it again replaces the pointers and rest values, so of
        // two frames with the same name only the one registered last is moved.
        for (Output& existing : outputs_)
            if (existing.name == o.name) {
                existing = o;
                return D3D_OK;
            }
        outputs_.push_back(o);
        return D3D_OK;
    }

private:
    struct Output {
        std::string name;
        D3DXMATRIX* matrix;
        D3DXVECTOR3* scale;
        D3DXQUATERNION* rotation;
        D3DXVECTOR3* translation;
        // Rest values are taken at registration and not refreshed, so later changes to the target
        // matrix don't alter them.
        D3DXVECTOR3 restScale;
        D3DXQUATERNION restRotation;
        D3DXVECTOR3 restTranslation;
    };

    // Track 0 plays the first set.
    void Apply()
    {
        if (sets_.empty())
            return;
        KeyframedSet* set = sets_[0];
        // Each track is matched to the outputs by name. Outputs that no track names are not
        // written and keep their contents.
        for (UINT a = 0; a < set->GetNumAnimations(); ++a) {
            LPCSTR name = nullptr;
            set->GetAnimationNameByIndex(a, &name);
            for (Output& o : outputs_) {
                if (o.name != name)
                    continue;
                // Starting from the rest values lets GetSRT overwrite just the components that
                // have keys: a track with only rotation keys turns the frame but leaves it at its
                // own offset.
                D3DXVECTOR3 s = o.restScale, t = o.restTranslation;
                D3DXQUATERNION r = o.restRotation;
                set->GetSRT(time_, a, &s, &r, &t);
                if (o.scale) *o.scale = s;
                if (o.rotation) *o.rotation = r;
                if (o.translation) *o.translation = t;
                // The whole matrix is rebuilt as scale, rotation, translation, the reverse of
                // D3DXMatrixDecompose. Anything else written to it since the last call is lost.
                if (o.matrix) {
                    D3DXMATRIX ms, mr, mt;
                    D3DXMatrixScaling(&ms, s.x, s.y, s.z);
                    D3DXMatrixRotationQuaternion(&mr, &r);
                    D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
                    *o.matrix = ms * mr * mt;
                }
            }
        }
    }

    std::vector<KeyframedSet*> sets_;
    std::vector<Output> outputs_;
    double time_ = 0;
};

// X files store a rotation key as the inverse rotation, so the keys are
// conjugated on loading.
D3DXQUATERNION RotationFromFile(const std::vector<float>& v)
{
    // The file puts w first while the quaternion type has it last, and at least four values are
    // needed. Negating x, y and z inverts a unit rotation: (0.707, 0, 0, 0.707) in the file
    // becomes (0, 0, -0.707, 0.707).
    D3DXQUATERNION q(-v[1], -v[2], -v[3], v[0]);
    D3DXQuaternionNormalize(&q, &q);
    return q;
}

// Merges the key blocks of one animation into a track. Values are read without a length check, so
// the parsed data must hold 3 for scale and position, 4 for rotation and 16 for a matrix.
AnimationTrack TrackFromFile(const XAnimationData& a)
{
    AnimationTrack t;
    t.name = a.frameName;
    for (const XAnimationKeyData& k : a.keys) {
        for (const XTimedKeyData& key : k.keys) {
            const float time = static_cast<float>(key.time);
            switch (k.keyType) {
            case XKEY_ROTATION: t.rotation.push_back({time, RotationFromFile(key.values)}); break;
            case XKEY_SCALE: t.scale.push_back({time, {key.values[0], key.values[1], key.values[2]}}); break;
            case XKEY_POSITION: t.translation.push_back({time, {key.values[0], key.values[1], key.values[2]}}); break;
            case XKEY_MATRIX: {
                D3DXMATRIX m;
                std::memcpy(m.m, key.values.data(), sizeof(m.m));
                D3DXVECTOR3 s, tr;
                D3DXQUATERNION r;
                // A matrix key becomes one key in each list, so it blends like separate keys. Its
                // rotation is not conjugated, as it is read from the matrix itself. A matrix that
                // can't be split adds no key, and its neighbours are blended across the gap.
                if (SUCCEEDED(D3DXMatrixDecompose(&s, &r, &tr, &m))) {
                    t.scale.push_back({time, s});
                    t.rotation.push_back({time, r});
                    t.translation.push_back({time, tr});
                }
                break;
            }
            default: break;
            }
        }
    }
    // Bracket and GetPeriod depend on ascending times. The stable sort keeps keys of equal time in
    // file order.
    auto byTime = [](const auto& x, const auto& y) { return x.Time < y.Time; };
    std::stable_sort(t.scale.begin(), t.scale.end(), byTime);
    std::stable_sort(t.rotation.begin(), t.rotation.end(), byTime);
    std::stable_sort(t.translation.begin(), t.translation.end(), byTime);
    return t;
}

// ---------------------------------------------------------------------------
// Hierarchy loading

D3DXMATRIX MatrixFromFile(const float* f)
{
    // Copies 16 floats in row order, so f must point to at least that many.
    D3DXMATRIX m;
    std::memcpy(m.m, f, sizeof(m.m));
    return m;
}

// Builds the frame tree recursively, with the caller's allocator making each frame and container.
// Device and allocator are borrowed and no reference is taken.
class HierarchyBuilder {
public:
    HierarchyBuilder(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc)
        : options_(options), device_(device), alloc_(alloc)
    {
    }

    // Builds one frame with its meshes and its whole subtree. On failure everything made so far is
    // destroyed through the allocator and *out stays null, so the caller has nothing of this frame
    // to clean up.
    HRESULT Frame(const char* name, const D3DXMATRIX& transform, const std::vector<XMeshData>& meshes,
                  const std::vector<XFrameData>& children, D3DXFRAME** out)
    {
        *out = nullptr;
        D3DXFRAME* frame = nullptr;
        HRESULT hr = alloc_->CreateFrame(name, &frame);
        if (FAILED(hr))
            return hr;
        // An allocator may report success without delivering a frame, and the next lines would
        // write through null.
        if (!frame)
            return E_FAIL;
        frame->TransformationMatrix = transform;
        // The links are cleared before the first step that can fail, because D3DXFrameDestroy
        // follows them.
        frame->pMeshContainer = nullptr;
        frame->pFrameSibling = nullptr;
        frame->pFrameFirstChild = nullptr;
        // Points at the link to fill next, which keeps the containers in file order and needs no
        // special case for the first.
        D3DXMESHCONTAINER** tail = &frame->pMeshContainer;
        for (const XMeshData& m : meshes) {
            D3DXMESHCONTAINER* c = nullptr;
            if (FAILED(hr = Container(m, &c))) {
                D3DXFrameDestroy(frame, alloc_);
                return hr;
            }
            // An allocator may succeed without making a container; that mesh is then left out of
            // the chain.
            if (c) {
                c->pNextMeshContainer = nullptr;
                *tail = c;
                tail = &c->pNextMeshContainer;
            }
        }
        D3DXFRAME** childTail = &frame->pFrameFirstChild;
        for (const XFrameData& child : children) {
            D3DXFRAME* c = nullptr;
            // The recursion goes as deep as the file nests its frames. Children already linked are
            // destroyed along with the frame if a later one fails.
            if (FAILED(hr = Frame(child.name.c_str(), MatrixFromFile(child.transform), child.meshes, child.children,
                                  &c))) {
                D3DXFrameDestroy(frame, alloc_);
                return hr;
            }
            *childTail = c;
            childTail = &c->pFrameSibling;
        }
        *out = frame;
        return D3D_OK;
    }

private:
    // Builds the mesh and, if the file gives weights, its skin, then offers both to the allocator.
    // The local references are released on success and failure alike, so an allocator that keeps
    // the mesh, skin or adjacency must take its own reference or copy.
    HRESULT Container(const XMeshData& m, D3DXMESHCONTAINER** out)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const XMeshData* list[1] = {&m};
        ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *effects = nullptr;
        DWORD numMaterials = 0;
        ID3DXMesh* mesh = nullptr;
        // The identity leaves the vertices in the frame's own space, as the frame's matrix stays
        // separate and is applied later.
        HRESULT hr = BuildMeshFromXData(list, &identity, 1, options_, device_, &adjacency, &materials, &effects,
                                        &numMaterials, &mesh);
        if (FAILED(hr))
            return hr;
        ID3DXSkinInfo* skin = nullptr;
        if (!m.skinWeights.empty())
            hr = MakeSkin(m, mesh, &skin);
        if (SUCCEEDED(hr)) {
            D3DXMESHDATA data{};
            data.Type = D3DXMESHTYPE_MESH;
            data.pMesh = mesh;
            hr = alloc_->CreateMeshContainer(m.name.c_str(), &data,
                                             static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()),
                                             static_cast<const D3DXEFFECTINSTANCE*>(effects->GetBufferPointer()),
                                             numMaterials, static_cast<const DWORD*>(adjacency->GetBufferPointer()),
                                             skin, out);
        }
        if (skin)
            skin->Release();
        mesh->Release();
        adjacency->Release();
        materials->Release();
        effects->Release();
        return hr;
    }

    // The skin of a mesh built from the X mesh `m`: each vertex takes the
    // influences of the file position it was made from. The mesh builder
    // keeps the faces in file order and fans each one out from its first
    // corner, so the index buffer tells every vertex's position.
    HRESULT MakeSkin(const XMeshData& m, ID3DXMesh* mesh, ID3DXSkinInfo** out)
    {
        const DWORD nv = mesh->GetNumVertices();
        // File position of each mesh vertex, -1 while unknown. The signed 64-bit type holds -1
        // next to any 32-bit position number.
        std::vector<int64_t> origin(nv, -1);
        void* ib = nullptr;
        if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib)))
            return D3DXERR_INVALIDDATA;
        const Indices idx{ib, (mesh->GetOptions() & D3DXMESH_32BIT) != 0};
        // Steps through the index buffer in time with the fans: a face (a, b, c, d) must appear as
        // (a, b, c) and (a, c, d).
        size_t at = 0;
        bool consistent = true;
        const size_t total = static_cast<size_t>(mesh->GetNumFaces()) * 3;
        for (const auto& face : m.faces)
            for (size_t k = 1; k + 1 < face.size() && consistent; ++k) {
                const uint32_t corner[3] = {face[0], face[k], face[k + 1]};
                for (int j = 0; j < 3 && consistent; ++j, ++at) {
                    if (at >= total) {
                        consistent = false;
                        break;
                    }
                    const DWORD v = idx[at];
                    // A vertex outside the mesh, or one claimed by two different positions, shows
                    // that the buffer doesn't follow the expected order. The load then fails
                    // rather than attach weights to the wrong vertices.
                    if (v >= nv || (origin[v] >= 0 && origin[v] != corner[j]))
                        consistent = false;
                    else
                        origin[v] = corner[j];
                }
            }
        mesh->UnlockIndexBuffer();
        // Vertices that no face uses are assumed to keep the number of their file position. Those
        // numbered past the positions stay at -1 and get no influences.
        for (DWORD v = 0; v < nv && consistent; ++v)
            if (origin[v] < 0)
                origin[v] = v < m.positions.size() ? v : -1;
        if (!consistent)
            return D3DXERR_INVALIDDATA;

        ID3DXSkinInfo* skin = nullptr;
        HRESULT hr = D3DXCreateSkinInfoFVF(nv, mesh->GetFVF(), static_cast<DWORD>(m.skinWeights.size()), &skin);
        if (FAILED(hr))
            return hr;
        // The reverse lookup, a list per position because one position can have become several
        // mesh vertices.
        std::vector<std::vector<DWORD>> verticesOf(m.positions.size());
        for (DWORD v = 0; v < nv; ++v)
            if (origin[v] >= 0 && static_cast<size_t>(origin[v]) < verticesOf.size())
                verticesOf[static_cast<size_t>(origin[v])].push_back(v);
        for (DWORD b = 0; b < m.skinWeights.size() && SUCCEEDED(hr); ++b) {
            const XSkinWeightsData& w = m.skinWeights[b];
            std::vector<DWORD> vs;
            std::vector<float> ws;
            for (size_t i = 0; i < w.vertexIndices.size(); ++i) {
                if (w.vertexIndices[i] >= verticesOf.size())
                    continue;
                // Each copy of a position gets the full weight: if position 5 became vertices 5
                // and 31, a weight of 0.4 is entered for both. Otherwise the copies would drift
                // apart when the skin moves.
                for (DWORD v : verticesOf[w.vertexIndices[i]]) {
                    vs.push_back(v);
                    ws.push_back(w.weights[i]);
                }
            }
            D3DXMATRIX offset = MatrixFromFile(w.matrixOffset);
            hr = skin->SetBoneName(b, w.transformNodeName.c_str());
            if (SUCCEEDED(hr))
                hr = skin->SetBoneOffsetMatrix(b, &offset);
            if (SUCCEEDED(hr))
                hr = skin->SetBoneInfluence(b, static_cast<DWORD>(vs.size()), vs.data(), ws.data());
        }
        if (FAILED(hr)) {
            skin->Release();
            return hr;
        }
        *out = skin;
        return D3D_OK;
    }

    DWORD options_;
    IDirect3DDevice9* device_;
    ID3DXAllocateHierarchy* alloc_;
};

// Appends the position of each mesh vertex, carried through the frame matrices above it. The loop
// covers siblings, which share `parent`, and the recursion covers children. Skinning is not
// applied, so skinned vertices count where the mesh stores them.
void CombinedBounds(const D3DXFRAME* frame, const D3DXMATRIX& parent, std::vector<D3DXVECTOR3>& points)
{
    for (; frame; frame = frame->pFrameSibling) {
        const D3DXMATRIX combined = D3DXMATRIX(frame->TransformationMatrix) * parent;
        for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            ID3DXMesh* mesh = c->MeshData.pMesh;
            if (c->MeshData.Type != D3DXMESHTYPE_MESH || !mesh)
                continue;
            const UINT stride = mesh->GetNumBytesPerVertex();
            BYTE* vb = nullptr;
            // The position is taken from the first 12 bytes of a vertex. A mesh with shorter
            // vertices, or one that can't be locked, is skipped without an error.
            if (stride < 12 || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&vb))))
                continue;
            for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
                D3DXVECTOR3 p, t;
                std::memcpy(&p, vb + static_cast<size_t>(v) * stride, 12);
                D3DXVec3TransformCoord(&t, &p, &combined);
                points.push_back(t);
            }
            mesh->UnlockVertexBuffer();
        }
        CombinedBounds(frame->pFrameFirstChild, combined, points);
    }
}

// Hands the controller the address of each named frame's matrix, depth first. Frames without a
// name are passed over, since tracks find their targets by name, but their children are still
// visited.
HRESULT RegisterFrames(D3DXFRAME* frame, ID3DXAnimationController* controller)
{
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->Name && *frame->Name) {
            HRESULT hr = controller->RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix, nullptr,
                                                             nullptr, nullptr);
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = RegisterFrames(frame->pFrameFirstChild, controller);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo)
{
    if (!skinInfo)
        return D3DERR_INVALIDCALL;
    *skinInfo = nullptr;
    // The same test as SkinInfo::SetFVF, so a skin info has a usable position in its layout from
    // the start.
    if (D3DXGetFVFVertexSize(fvf) == 0 || DescribeFvfBytes(fvf).positionSize < 12)
        return D3DERR_INVALIDCALL;
    *skinInfo = new (std::nothrow) SkinInfo(numVertices, fvf, numBones);
    return *skinInfo ? D3D_OK : E_OUTOFMEMORY;
}

// On success the caller gets the frames and, if the file has animation sets, a controller. On
// failure the frames built so far are destroyed and both outputs stay null.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options,
                                           IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
                                           ID3DXLoadUserData*, D3DXFRAME** frameHierarchy,
                                           ID3DXAnimationController** animController)
{
    if (!memory || !device || !alloc || !frameHierarchy)
        return D3DERR_INVALIDCALL;
    *frameHierarchy = nullptr;
    if (animController)
        *animController = nullptr;
    XFileData x;
    if (!ParseXFile(memory, sizeOfMemory, x))
        return D3DXERR_INVALIDDATA;
    if (x.frames.empty() && x.meshes.empty())
        return D3DXERR_INVALIDDATA;

    HierarchyBuilder builder(options, device, alloc);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXFRAME* root = nullptr;
    D3DXFRAME** tail = &root;
    HRESULT hr = D3D_OK;
    if (!x.meshes.empty()) {
        // Meshes that stand outside any frame get an unnamed frame with an identity matrix. It
        // comes first, and the file's top frames follow as its siblings, so the returned root can
        // be the head of a list.
        hr = builder.Frame("", identity, x.meshes, {}, tail);
        if (SUCCEEDED(hr))
            tail = &(*tail)->pFrameSibling;
    }
    for (size_t i = 0; i < x.frames.size() && SUCCEEDED(hr); ++i) {
        const XFrameData& f = x.frames[i];
        hr = builder.Frame(f.name.c_str(), MatrixFromFile(f.transform), f.meshes, f.children, tail);
        if (SUCCEEDED(hr))
            tail = &(*tail)->pFrameSibling;
    }
    if (FAILED(hr)) {
        D3DXFrameDestroy(root, alloc);
        return hr;
    }

    // A file without animation sets still loads successfully and leaves the controller null, so
    // callers have to test for that.
    if (animController && !x.animationSets.empty()) {
        const double tps = x.hasTicksPerSecond ? x.ticksPerSecond : D3DX_DEFAULT_TICKS_PER_SECOND;
        std::vector<KeyframedSet*> sets;
        for (const XAnimationSetData& s : x.animationSets) {
            std::vector<AnimationTrack> tracks;
            // An animation that names no frame could not be matched to an output and is left out.
            for (const XAnimationData& a : s.animations)
                if (!a.frameName.empty())
                    tracks.push_back(TrackFromFile(a));
            auto* set = new (std::nothrow) KeyframedSet(s.name, tps, std::move(tracks));
            if (!set) {
                // Sets made before the failed one stay in the list and are released in the failure
                // branch below.
                hr = E_OUTOFMEMORY;
                break;
            }
            sets.push_back(set);
        }
        AnimationController* controller = nullptr;
        if (SUCCEEDED(hr)) {
            // The controller takes over the references held in `sets`, so they are released here
            // only if it could not be created.
            controller = new (std::nothrow) AnimationController(sets);
            if (!controller)
                hr = E_OUTOFMEMORY;
        }
        if (FAILED(hr)) {
            for (KeyframedSet* s : sets)
                s->Release();
            D3DXFrameDestroy(root, alloc);
            return hr;
        }
        // Registration has to come before AdvanceTime: it records the matrices from the file as
        // rest values, and AdvanceTime then overwrites them.
        D3DXFrameRegisterNamedMatrices(root, controller);
        // The frames stand at the start of the animation.
        controller->AdvanceTime(0.0, nullptr);
        *animController = controller;
    }
    *frameHierarchy = root;
    return D3D_OK;
}

// Searches a frame, then its subtree, then its next sibling, and returns the first match. An empty
// name also finds a frame whose Name is null, while a null name finds nothing.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* frame, LPCSTR name)
{
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->Name && name && std::strcmp(frame->Name, name) == 0)
            return const_cast<D3DXFRAME*>(frame);
        if (!frame->Name && name && !*name)
            return const_cast<D3DXFRAME*>(frame);
        if (D3DXFRAME* found = D3DXFrameFind(frame->pFrameFirstChild, name))
            return found;
    }
    return nullptr;
}

// The centre is the average of all vertices and the radius reaches the farthest one, so the sphere
// encloses everything but need not be the smallest. Points at x = 0, 0, 0 and 4 give centre 1 and
// radius 3, where 2 would do. A hierarchy without vertices succeeds with a zero sphere.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, D3DXVECTOR3* center, float* radius)
{
    if (!root || !center || !radius)
        return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> points;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    CombinedBounds(root, identity, points);
    *center = D3DXVECTOR3(0, 0, 0);
    *radius = 0;
    if (points.empty())
        return D3D_OK;
    for (const D3DXVECTOR3& p : points)
        *center += p;
    *center = *center / static_cast<float>(points.size());
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 d = p - *center;
        *radius = std::max(*radius, D3DXVec3Length(&d));
    }
    return D3D_OK;
}

// Destroys the frame, its subtree and also the siblings after it, so a frame must be unlinked
// first if its siblings are to survive. A null frame is accepted and does nothing.
HRESULT D3DXFrameDestroy(D3DXFRAME* frame, ID3DXAllocateHierarchy* alloc)
{
    if (!alloc)
        return D3DERR_INVALIDCALL;
    while (frame) {
        // Read before DestroyFrame, after which the frame's links may no longer be touched; the
        // container loop does the same with its next pointer.
        D3DXFRAME* sibling = frame->pFrameSibling;
        D3DXFrameDestroy(frame->pFrameFirstChild, alloc);
        D3DXMESHCONTAINER* c = frame->pMeshContainer;
        while (c) {
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            alloc->DestroyMeshContainer(c);
            c = next;
        }
        alloc->DestroyFrame(frame);
        frame = sibling;
    }
    return D3D_OK;
}

// A null root registers nothing and succeeds. Frames added later are not known to the controller
// until this is called again.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller)
{
    if (!controller)
        return D3DERR_INVALIDCALL;
    return RegisterFrames(root, controller);
}
