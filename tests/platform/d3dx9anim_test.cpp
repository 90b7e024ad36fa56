// Frame hierarchies, skin information, blended meshes and keyframed
// animation of the D3DX stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "d3d9_test_util.h"
#include "platform/d3dx9/d3dx9anim.h"

namespace {

// An allocator that builds plain records and counts what it hands out.
class CountingAllocator : public ID3DXAllocateHierarchy {
public:
    // The empty braces zero the record, so the child, sibling and container links start out null.
    // The identity matrix stands in until a transform is set; a frame such as `Frame Only { }` in
    // the loose-mesh test has none in its text.
    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** out) override
    {
        auto* f = new D3DXFRAME{};
        f->Name = Copy(name);
        D3DXMatrixIdentity(&f->TransformationMatrix);
        *out = f;
        ++frames;
        return D3D_OK;
    }
    // Keeps references to the mesh and the skin, and copies the name and the materials. The effect
    // instances and the adjacency are ignored, so a container built here has neither.
    HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE*, DWORD numMaterials, const DWORD*, ID3DXSkinInfo* skin,
                                D3DXMESHCONTAINER** out) override
    {
        // Fails before anything is allocated or referenced, so there is nothing to undo here and
        // `containers` stays correct. Frames made earlier in the same load are left for the loader
        // to hand back through DestroyFrame.
        if (failContainers)
            return E_FAIL;
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = Copy(name);
        c->MeshData = *data;
        // The struct copy above only duplicates the mesh pointer. This reference is what lets the
        // container outlive the caller's own, and DestroyMeshContainer gives it back.
        data->pMesh->AddRef();
        c->NumMaterials = numMaterials;
        c->pMaterials = new D3DXMATERIAL[numMaterials];
        std::memcpy(c->pMaterials, materials, sizeof(D3DXMATERIAL) * numMaterials);
        // memcpy brought over filename pointers to strings this record does not own. They are
        // cleared so that no container holds a pointer that may dangle, and DestroyMeshContainer
        // has no strings to free.
        for (DWORD i = 0; i < numMaterials; ++i)
            c->pMaterials[i].pTextureFilename = nullptr;
        c->pSkinInfo = skin;
        if (skin)
            skin->AddRef();
        *out = c;
        ++containers;
        return D3D_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override
    {
        delete[] f->Name;
        delete f;
        --frames;
        return D3D_OK;
    }
    // Undoes CreateMeshContainer piece by piece: array delete for the name and materials, Release
    // for the mesh and the optional skin. A resource added to one of the two methods has to be
    // added to the other.
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override
    {
        delete[] c->Name;
        delete[] c->pMaterials;
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo)
            c->pSkinInfo->Release();
        delete c;
        --containers;
        return D3D_OK;
    }

    // Live counts, raised on create and lowered on destroy. Zero after the hierarchy is destroyed
    // means each record handed out has come back.
    int frames = 0;
    int containers = 0;
    bool failContainers = false;

private:
    // Turns a null name into an empty string, so Name can be compared and array-deleted without a
    // null check. The extra byte is for the terminator.
    static char* Copy(LPCSTR s)
    {
        const char* t = s ? s : "";
        char* r = new char[std::strlen(t) + 1];
        std::strcpy(r, t);
        return r;
    }
};

// A bar of two quads along x (x = 0..2) whose middle column is shared by
// two bones; the first quad's normals differ per corner at x = 1, so the
// loader splits that position into two vertices.
const char* kSkinnedBar = R"(xof 0303txt 0032
AnimTicksPerSecond { 10; }
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;; }
 Mesh Bar {
  6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0;, 2;1;0;;
  2; 4;0,3,4,1;, 4;1,4,5,2;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }
  XSkinMeshHeader { 2; 4; 2; }
  SkinWeights { "Left"; 4; 0, 3, 1, 4; 1.0, 1.0, 0.5, 0.5;
   1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  SkinWeights { "Right"; 4; 1, 4, 2, 5; 0.5, 0.5, 1.0, 1.0;
   1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; }
 }
 Frame Left {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Right {
   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
  }
 }
}
Frame Second {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
}
AnimationSet Wave {
 Animation {
  { Right }
  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 10;4;0.7071068,0,0,-0.7071068;;; }
  AnimationKey { 2; 2; 0;3;1,0,0;;, 10;3;3,0,0;;; }
 }
 Animation {
  { Second }
  AnimationKey { 1; 2; 0;3;1,1,1;;, 20;3;3,3,3;;; }
 }
 Animation {
  { Root }
  AnimationKey { 4; 2;
   0;16;1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;;,
   20;16;2,0,0,0, 0,2,0,0, 0,0,2,0, 4,0,5,1;;; }
 }
}
)";

// Owns whatever the last Load produced. A test that loads twice must destroy the first root itself
// and set it to null, because Load overwrites both pointers.
class HierarchyTest : public D3D9Fixture {
protected:
    // Passes the text length without its terminating zero. On success the caller finds the result
    // in `root` and, if the file has animation, in `controller`.
    HRESULT Load(const char* text)
    {
        return D3DXLoadMeshHierarchyFromXInMemory(text, static_cast<DWORD>(std::strlen(text)), D3DXMESH_MANAGED, dev,
                                                  &alloc, nullptr, &root, &controller);
    }
    // The counts are read only after the hierarchy is destroyed, so any frame or container that
    // was not returned fails the test. Meshes, skin and controller are let go before the base
    // fixture tears down.
    void TearDown() override
    {
        if (root) {
            EXPECT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
        }
        EXPECT_EQ(alloc.frames, 0);
        EXPECT_EQ(alloc.containers, 0);
        if (controller)
            controller->Release();
        D3D9Fixture::TearDown();
    }

    CountingAllocator alloc;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
};

// Steps by the mesh's own vertex size, since a loaded vertex holds more than a position. The
// position is the first 12 bytes, three floats.
D3DXVECTOR3 PositionOf(ID3DXMesh* mesh, DWORD v)
{
    BYTE* vb = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&vb));
    D3DXVECTOR3 p;
    std::memcpy(&p, vb + static_cast<size_t>(v) * mesh->GetNumBytesPerVertex(), 12);
    mesh->UnlockVertexBuffer();
    return p;
}

// Weight of `bone` on vertex v (0 when it has none).
float WeightOf(ID3DXSkinInfo* skin, DWORD bone, DWORD v)
{
    // The count has to be asked for first, because GetBoneInfluence fills caller-supplied arrays
    // and is not told how large they are.
    std::vector<DWORD> vs(skin->GetNumBoneInfluences(bone));
    std::vector<float> ws(vs.size());
    skin->GetBoneInfluence(bone, vs.data(), ws.data());
    for (size_t i = 0; i < vs.size(); ++i)
        if (vs[i] == v)
            return ws[i];
    return 0.0f;
}

// Compares per component, so a failure names the axis that is off. `eps` is absolute, not relative
// to the size of the values.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST_F(HierarchyTest, BuildsFramesContainersAndSkinFromTheFile)
{
    ASSERT_EQ(Load(kSkinnedBar), D3D_OK);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name, "Root");
    ASSERT_NE(root->pFrameSibling, nullptr);
    EXPECT_STREQ(root->pFrameSibling->Name, "Second");
    // Root, Left, Right and Second make four frames; the one mesh makes one container.
    EXPECT_EQ(alloc.frames, 4);
    EXPECT_EQ(alloc.containers, 1);

    D3DXFRAME* left = D3DXFrameFind(root, "Left");
    D3DXFRAME* right = D3DXFrameFind(root, "Right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(root->pFrameFirstChild, left);
    EXPECT_EQ(left->pFrameFirstChild, right);
    EXPECT_EQ(D3DXFrameFind(root, "Missing"), nullptr);
    // The search has to cross to siblings of the starting frame as well as go down to children,
    // since Second sits beside Root and not under it.
    EXPECT_EQ(D3DXFrameFind(root, "Second"), root->pFrameSibling);

    D3DXMESHCONTAINER* c = root->pMeshContainer;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Name, "Bar");
    ASSERT_NE(c->pSkinInfo, nullptr);
    ID3DXSkinInfo* skin = c->pSkinInfo;
    ASSERT_EQ(skin->GetNumBones(), 2u);
    EXPECT_STREQ(skin->GetBoneName(0), "Left");
    EXPECT_STREQ(skin->GetBoneName(1), "Right");
    // Right's frame moves by +1 along x, and its offset matrix takes that back with -1, bringing a
    // mesh vertex into the bone's own space.
    EXPECT_FLOAT_EQ(skin->GetBoneOffsetMatrix(1)->_41, -1.0f);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(2), nullptr);

    // Every vertex carries the weights of the file position it stands on,
    // the split copies of x = 1 included.
    ID3DXMesh* mesh = c->MeshData.pMesh;
    // The quads share two positions but use different normals there, so 4 + 4 corners stay
    // separate and the six file positions grow. The skin must grow with them, or its weights would
    // refer to the wrong vertices.
    ASSERT_GT(mesh->GetNumVertices(), 6u);
    EXPECT_EQ(skin->GetNumVertices(), mesh->GetNumVertices());
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        const D3DXVECTOR3 p = PositionOf(mesh, v);
        // Left's weight falls from 1 at x = 0 to 0.5 at x = 1 and 0 at x = 2. Right's is the
        // remainder, so the pair sums to 1 at each vertex.
        const float left_w = p.x == 0 ? 1.0f : p.x == 1 ? 0.5f : 0.0f;
        SCOPED_TRACE(v);
        EXPECT_FLOAT_EQ(WeightOf(skin, 0, v), left_w);
        EXPECT_FLOAT_EQ(WeightOf(skin, 1, v), 1.0f - left_w);
    }
    DWORD most = 0;
    EXPECT_EQ(skin->GetMaxVertexInfluences(&most), D3D_OK);
    // Two is reached on the middle column, where both bones pull with 0.5.
    EXPECT_EQ(most, 2u);
}

TEST_F(HierarchyTest, LooseMeshesGetAFrameAndAFailingAllocatorLeavesNothing)
{
    const char* loose = R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }
Frame Only { }
)";
    ASSERT_EQ(Load(loose), D3D_OK);
    // A mesh outside any frame gets a nameless frame made for it, which becomes the root here
    // because the mesh comes first in the text.
    EXPECT_STREQ(root->Name, "");
    ASSERT_NE(root->pMeshContainer, nullptr);
    ASSERT_NE(root->pFrameSibling, nullptr);
    EXPECT_STREQ(root->pFrameSibling->Name, "Only");
    // There is no AnimationSet in this text, so a successful load yields no controller. Code that
    // uses the controller has to allow for null.
    EXPECT_EQ(controller, nullptr);
    EXPECT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
    // Cleared so that TearDown does not destroy the same hierarchy again.
    root = nullptr;

    alloc.failContainers = true;
    EXPECT_EQ(Load(kSkinnedBar), E_FAIL);
    EXPECT_EQ(root, nullptr);
    // Root is created before its mesh fails, so zero here shows that the loader cleans up after
    // itself and does not leave half a tree to the caller.
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_NE(Load("xof 0303txt 0032\nFrame {"), D3D_OK);
    EXPECT_EQ(root, nullptr);
}

TEST_F(HierarchyTest, BoundingSphereCoversTheMovedVertices)
{
    ASSERT_EQ(Load(kSkinnedBar), D3D_OK);
    // Eight vertices (x = 1 split twice), moved to z = 5 by the root.
    D3DXVECTOR3 centre;
    float radius = 0;
    ASSERT_EQ(D3DXFrameCalculateBoundingSphere(root, &centre, &radius), D3D_OK);
    ExpectNear(centre, D3DXVECTOR3(1.0f, 0.5f, 5.0f));
    // The bar spans 2 by 1, so the farthest corner lies 1 along x and 0.5 along y from the centre:
    // sqrt(1 + 0.25).
    EXPECT_NEAR(radius, std::sqrt(1.25f), 1e-4f);
}

TEST_F(HierarchyTest, AnimationInterpolatesKeysLoopsAndKeepsUnkeyedParts)
{
    ASSERT_EQ(Load(kSkinnedBar), D3D_OK);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetNumAnimationSets(), 1u);
    ID3DXKeyframedAnimationSet* set = nullptr;
    ASSERT_EQ(controller->GetAnimationSet(0, &set), D3D_OK);
    EXPECT_STREQ(set->GetName(), "Wave");
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 2.0);  // last key at 20 ticks, 10 a second
    set->Release();

    D3DXFRAME* right = D3DXFrameFind(root, "Right");
    D3DXFRAME* second = D3DXFrameFind(root, "Second");
    D3DXFRAME* left = D3DXFrameFind(root, "Left");
    // No track names Left, so its matrix must come through the animation bit for bit. The copy is
    // compared exactly, not within a tolerance.
    const D3DXMATRIX leftBefore = left->TransformationMatrix;

    struct Case {
        double advance;       // seconds moved on by this step
        float angleDegrees;   // Right's turn about z (file keys are inverse rotations)
        float rightX;         // Right's translation x
        float secondScale;
        float rootScale;
        float rootX;
    };
    // Worked for t = 0.5, which is tick 5: Right is half way between ticks 0 and 10, so 45 degrees
    // and x = 2. Second and Root are a quarter of the way to tick 20, so the scales are 1 + 0.25 *
    // 2 = 1.5 and 1.25, and Root's x is 0.25 * 4 = 1.
    const Case cases[] = {
        {0.5, 45.0f, 2.0f, 1.5f, 1.25f, 1.0f},   // t = 0.5: half way to the keys at 1 s
        {0.5, 90.0f, 3.0f, 2.0f, 1.5f, 2.0f},    // t = 1.0
        {0.5, 90.0f, 3.0f, 2.5f, 1.75f, 3.0f},   // t = 1.5: Right holds its last key
        {1.0, 45.0f, 2.0f, 1.5f, 1.25f, 1.0f},   // t = 2.5 loops to 0.5
    };
    double t = 0;
    for (const Case& c : cases) {
        t += c.advance;
        SCOPED_TRACE(t);
        ASSERT_EQ(controller->AdvanceTime(c.advance, nullptr), D3D_OK);
        // The controller's clock runs on past the period and reads 2.5 in the last step; only the
        // sampling of the keys loops.
        EXPECT_DOUBLE_EQ(controller->GetTime(), t);
        D3DXVECTOR3 s, tr;
        D3DXQUATERNION q;
        ASSERT_EQ(D3DXMatrixDecompose(&s, &q, &tr, &right->TransformationMatrix), D3D_OK);
        // +x turned by the angle about z.
        D3DXVECTOR3 x(1, 0, 0), turned;
        D3DXVec3TransformNormal(&turned, &x, &right->TransformationMatrix);
        const float expectAngle = c.angleDegrees * D3DX_PI / 180.0f;
        ExpectNear(turned, D3DXVECTOR3(std::cos(expectAngle), std::sin(expectAngle), 0), 2e-3f);
        EXPECT_NEAR(tr.x, c.rightX, 1e-4f);
        // Right has rotation and translation keys but no scale keys, so its scale must remain 1
        // while the other two parts move.
        ExpectNear(s, D3DXVECTOR3(1, 1, 1));
        EXPECT_NEAR(second->TransformationMatrix._11, c.secondScale, 1e-4f);
        EXPECT_NEAR(second->TransformationMatrix._33, c.secondScale, 1e-4f);
        EXPECT_NEAR(second->TransformationMatrix._41, 0.0f, 1e-6f);  // unkeyed translation kept
        EXPECT_NEAR(root->TransformationMatrix._22, c.rootScale, 1e-4f);
        EXPECT_NEAR(root->TransformationMatrix._41, c.rootX, 1e-4f);
        // Both of Root's matrix keys hold z = 5, so interpolation must leave it there.
        EXPECT_NEAR(root->TransformationMatrix._43, 5.0f, 1e-4f);
        EXPECT_TRUE(D3DXMATRIX(left->TransformationMatrix) == leftBefore);
    }
}

TEST_F(HierarchyTest, TranslationKeysCanBeRewritten)
{
    ASSERT_EQ(Load(kSkinnedBar), D3D_OK);
    ID3DXKeyframedAnimationSet* set = nullptr;
    ASSERT_EQ(controller->GetAnimationSet(0, &set), D3D_OK);
    // Tracks follow file order: 0 is Right, 1 is Second, 2 is Root. The assert also guards `keys`
    // below, which has room for just two entries.
    ASSERT_EQ(set->GetNumTranslationKeys(0), 2u);
    // Each kind of key is counted from its own list; a track past the last has none.
    EXPECT_EQ(set->GetNumRotationKeys(0), 2u);
    EXPECT_EQ(set->GetNumScaleKeys(0), 0u);
    EXPECT_EQ(set->GetNumScaleKeys(1), 2u);
    EXPECT_EQ(set->GetNumRotationKeys(1), 0u);
    EXPECT_EQ(set->GetNumTranslationKeys(1), 0u);
    const UINT past = set->GetNumAnimations();
    EXPECT_EQ(set->GetNumScaleKeys(past), 0u);
    EXPECT_EQ(set->GetNumRotationKeys(past), 0u);
    EXPECT_EQ(set->GetNumTranslationKeys(past), 0u);
    D3DXKEY_VECTOR3 keys[2];
    ASSERT_EQ(set->GetTranslationKeys(0, keys), D3D_OK);
    // Key times are in ticks, not seconds; tick 10 is one second at this set's rate.
    EXPECT_FLOAT_EQ(keys[1].Time, 10.0f);
    keys[1].Value = D3DXVECTOR3(7, 0, 0);
    ASSERT_EQ(set->SetTranslationKey(0, 1, &keys[1]), D3D_OK);
    // Only keys 0 and 1 exist. Setting a key replaces an existing one and does not append.
    EXPECT_NE(set->SetTranslationKey(0, 2, &keys[1]), D3D_OK);
    set->Release();
    controller->AdvanceTime(1.0, nullptr);
    // One second lands exactly on the rewritten key, so x is 7 instead of 3. The controller
    // therefore plays the same set that was edited, even though the test's reference is already
    // released.
    EXPECT_NEAR(D3DXFrameFind(root, "Right")->TransformationMatrix._41, 7.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Blended meshes

namespace {

// Must match D3DFVF_XYZ | D3DFVF_NORMAL, 24 bytes with no padding, because locked buffers are cast
// to it and software skinning writes into an array of it.
struct Vertex {
    float p[3];
    float n[3];
};

// A strip of `faces` triangles over vertices 0..faces+1 along x, with the
// influences given per vertex.
struct SkinCase {
    const char* name;
    DWORD bones;
    std::vector<std::vector<std::pair<DWORD, float>>> influences;  // per vertex
    // The most distinct bones on any one face, capped at four. In the last case face 0 touches
    // bones 0 to 5, six in all, so 4 is expected.
    DWORD expectMatrices;
};

// Needs at least three vertices, as `vertices - 2` is unsigned and would wrap. Vertex 3, for
// example, lands at (3, 1, 1.5). The caller releases the mesh.
ID3DXMesh* StripMesh(IDirect3DDevice9* dev, DWORD vertices)
{
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(vertices - 2, vertices, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, dev, &mesh),
              D3D_OK);
    Vertex* vb = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&vb));
    for (DWORD v = 0; v < vertices; ++v)
        vb[v] = {{static_cast<float>(v), static_cast<float>(v % 2), 0.5f * v}, {0, 0, -1}};
    mesh->UnlockVertexBuffer();
    uint16_t* ib = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<LPVOID*>(&ib));
    DWORD* attr = nullptr;
    mesh->LockAttributeBuffer(0, &attr);
    for (DWORD f = 0; f + 2 < vertices; ++f) {
        ib[f * 3] = static_cast<uint16_t>(f);
        ib[f * 3 + 1] = static_cast<uint16_t>(f + 1);
        ib[f * 3 + 2] = static_cast<uint16_t>(f + 2);
        // Alternating attributes keep neighbouring faces out of a common group even when they use
        // the same bones, so the grouping by attribute is exercised too.
        attr[f] = f % 2;
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    return mesh;
}

// Turns the per-vertex lists into the per-bone lists SetBoneInfluence takes. In the two-bone case,
// bone 1 gets vertices 0, 1, 2 with weights 0.3, 1, 0.5. The caller releases the skin.
ID3DXSkinInfo* SkinFor(const SkinCase& c)
{
    ID3DXSkinInfo* skin = nullptr;
    EXPECT_EQ(D3DXCreateSkinInfoFVF(static_cast<DWORD>(c.influences.size()), D3DFVF_XYZ | D3DFVF_NORMAL, c.bones,
                                    &skin),
              D3D_OK);
    for (DWORD b = 0; b < c.bones; ++b) {
        std::vector<DWORD> vs;
        std::vector<float> ws;
        for (DWORD v = 0; v < c.influences.size(); ++v)
            for (const auto& [bone, w] : c.influences[v])
                if (bone == b) {
                    vs.push_back(v);
                    ws.push_back(w);
                }
        EXPECT_EQ(skin->SetBoneInfluence(b, static_cast<DWORD>(vs.size()), vs.data(), ws.data()), D3D_OK);
    }
    return skin;
}

}  // namespace

TEST_F(D3D9Fixture, BlendedMeshGroupsFacesAndReproducesSoftwareSkinning)
{
    const SkinCase cases[] = {
        {"one bone a vertex", 2, {{{0, 1}}, {{0, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}}}, 2},
        {"two bones a vertex",
         3,
         {{{0, 0.7f}, {1, 0.3f}}, {{1, 1}}, {{1, 0.5f}, {2, 0.5f}}, {{2, 1}}, {{0, 0.2f}, {2, 0.8f}}},
         3},
        {"vertex influences beyond the matrices of a face",
         6,
         {{{0, 0.4f}, {1, 0.3f}, {2, 0.2f}, {3, 0.1f}}, {{4, 0.6f}, {5, 0.4f}}, {{0, 1}}, {{1, 1}}},
         4},
    };
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD nv = static_cast<DWORD>(c.influences.size());
        ID3DXMesh* mesh = StripMesh(dev, nv);
        ID3DXSkinInfo* skin = SkinFor(c);
        DWORD matrices = 0, groups = 0;
        ID3DXBuffer* combos = nullptr;
        ID3DXBuffer* remap = nullptr;
        ID3DXMesh* blended = nullptr;
        std::vector<DWORD> faceRemap(mesh->GetNumFaces());
        ASSERT_EQ(skin->ConvertToBlendedMesh(mesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr,
                                             faceRemap.data(), &remap, &matrices, &groups, &combos, &blended),
                  D3D_OK);
        EXPECT_EQ(matrices, c.expectMatrices);
        // This has to stop the test, since the weights are gathered below in an array of four.
        ASSERT_LE(matrices, D3DX_MAX_BLEND_BONES);
        // Only matrices - 1 weights are stored per vertex, as the last one follows from the sum
        // being 1. Three matrices add 8 bytes to the 24.
        EXPECT_EQ(blended->GetNumBytesPerVertex(), mesh->GetNumBytesPerVertex() + 4 * (matrices - 1));
        EXPECT_EQ(blended->GetNumFaces(), mesh->GetNumFaces());

        // Arbitrary bone matrices: the blend of every group's matrices must
        // give what software skinning gives, unless the face lost bones.
        std::vector<D3DXMATRIX> bone(c.bones);
        for (DWORD b = 0; b < c.bones; ++b) {
            D3DXMATRIX r, t;
            // Each bone gets its own turn and shift, e.g. bone 1 turns 0.6 radians and moves by
            // (1, -2, 0.5). A wrong bone index then shows up as a wrong position.
            D3DXMatrixRotationZ(&r, 0.3f * (b + 1));
            D3DXMatrixTranslation(&t, 1.0f * b, -2.0f * b, 0.5f);
            bone[b] = r * t;
        }
        std::vector<Vertex> soft(nv);
        BYTE* src = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&src));
        ASSERT_EQ(skin->UpdateSkinnedMesh(bone.data(), nullptr, src, soft.data()), D3D_OK);
        mesh->UnlockVertexBuffer();

        const auto* table = static_cast<const D3DXBONECOMBINATION*>(combos->GetBufferPointer());
        const auto* origin = static_cast<const DWORD*>(remap->GetBufferPointer());
        BYTE* vb = nullptr;
        blended->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<LPVOID*>(&vb));
        const UINT stride = blended->GetNumBytesPerVertex();
        DWORD faces = 0;
        for (DWORD g = 0; g < groups; ++g) {
            faces += table[g].FaceCount;
            DWORD used = 0;
            // Slots a group does not need hold UNUSED32, so the used ones are counted instead of
            // assumed to be `matrices`.
            for (DWORD k = 0; k < matrices; ++k)
                used += table[g].BoneId[k] != UNUSED32;
            EXPECT_LE(used, D3DX_MAX_BLEND_BONES);
            for (DWORD v = table[g].VertexStart; v < table[g].VertexStart + table[g].VertexCount; ++v) {
                const BYTE* at = vb + static_cast<size_t>(v) * stride;
                D3DXVECTOR3 p;
                std::memcpy(&p, at, 12);
                float w[4] = {};
                float rest = 1.0f;
                for (DWORD k = 0; k + 1 < matrices; ++k) {
                    // The blend weights sit straight after the 12 bytes of position and before the
                    // normal.
                    std::memcpy(&w[k], at + 12 + 4 * k, 4);
                    rest -= w[k];
                }
                // The implied last weight. With three matrices and stored weights 0.5 and 0.5 it
                // comes to 0.
                w[matrices - 1] = rest;
                D3DXVECTOR3 out(0, 0, 0);
                for (DWORD k = 0; k < matrices; ++k) {
                    if (table[g].BoneId[k] == UNUSED32) {
                        // An empty slot must carry no weight, the implied last one included;
                        // otherwise part of the vertex would be blended with no bone.
                        EXPECT_NEAR(w[k], 0.0f, 1e-6f);
                        continue;
                    }
                    D3DXVECTOR3 t;
                    D3DXVec3TransformCoord(&t, &p, &bone[table[g].BoneId[k]]);
                    out += t * w[k];
                }
                // Blended vertices are reordered and may be duplicated between groups, so `origin`
                // leads back to the source vertex whose software result applies.
                const Vertex& s = soft[origin[v]];
                // Decided by the case name: in the case with "beyond" a face has more bones than
                // slots and loses some, so its positions cannot match. Renaming that case would
                // switch the comparison on.
                if (std::string(c.name).find("beyond") == std::string::npos) {
                    EXPECT_NEAR(out.x, s.p[0], 1e-4f);
                    EXPECT_NEAR(out.y, s.p[1], 1e-4f);
                    EXPECT_NEAR(out.z, s.p[2], 1e-4f);
                }
            }
        }
        // The groups' face counts add up to the source mesh's, so no face was dropped or put in
        // two groups.
        EXPECT_EQ(faces, mesh->GetNumFaces());
        blended->UnlockVertexBuffer();
        // Subset g of the blended mesh is group g, with the source attribute.
        DWORD* attr = nullptr;
        blended->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
        DWORD* srcAttr = nullptr;
        mesh->LockAttributeBuffer(D3DLOCK_READONLY, &srcAttr);
        for (DWORD g = 0; g < groups; ++g)
            for (DWORD f = table[g].FaceStart; f < table[g].FaceStart + table[g].FaceCount; ++f) {
                EXPECT_EQ(attr[f], g);
                // faceRemap[f] is the source face that became face f, which ties the group's
                // AttribId to the attribute the face had before.
                EXPECT_EQ(srcAttr[faceRemap[f]], table[g].AttribId);
            }
        mesh->UnlockAttributeBuffer();
        blended->UnlockAttributeBuffer();

        // `table` and `origin` point into these buffers, so they may go only after the last loop
        // that reads them.
        remap->Release();
        combos->Release();
        blended->Release();
        skin->Release();
        mesh->Release();
    }
}

TEST_F(D3D9Fixture, SkinInfoRefusesBadInfluencesAndMismatchedMeshes)
{
    ID3DXSkinInfo* skin = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_XYZ, 2, &skin), D3D_OK);
    // Four vertices are numbered 0 to 3, so index 4 is the first one out of range.
    const DWORD outside[1] = {4};
    const float w[1] = {1.0f};
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, outside, w), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->SetBoneInfluence(2, 1, outside, w), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->SetBoneName(5, "x"), D3DERR_INVALIDCALL);
    ID3DXMesh* mesh = StripMesh(dev, 5);  // five vertices, the skin has four
    DWORD matrices = 0, groups = 0;
    ID3DXBuffer* combos = nullptr;
    ID3DXMesh* out = nullptr;
    EXPECT_EQ(skin->ConvertToBlendedMesh(mesh, 0, nullptr, nullptr, nullptr, nullptr, &matrices, &groups, &combos, &out),
              D3DERR_INVALIDCALL);
    // A refused conversion must leave the output pointer untouched or null, so a caller has
    // nothing to release.
    EXPECT_EQ(out, nullptr);
    mesh->Release();
    skin->Release();
    // A vertex format without a position cannot be skinned, so creation itself is refused.
    EXPECT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_NORMAL, 1, &skin), D3DERR_INVALIDCALL);
}

TEST(D3DXQuaternion, RotationsMatchTheMatrixHelpersAndSlerpHalvesTheAngle)
{
    const D3DXVECTOR3 axis(0, 0, 1);
    D3DXQUATERNION a, b, half;
    D3DXQuaternionRotationAxis(&a, &axis, 0.0f);
    D3DXQuaternionRotationAxis(&b, &axis, 1.2f);
    D3DXQuaternionSlerp(&half, &a, &b, 0.5f);
    D3DXMATRIX fromQ, direct;
    D3DXMatrixRotationQuaternion(&fromQ, &half);
    // Half way between 0 and 1.2 radians is 0.6, and the matrix built from the quaternion must
    // turn the same way as the direct one.
    D3DXMatrixRotationZ(&direct, 0.6f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(fromQ.m[i][j], direct.m[i][j], 1e-5f);

    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationY(&r, 0.7f);
    D3DXMatrixTranslation(&t, 5, 6, 7);
    // Vectors are rows here, so this scales first, then rotates, then translates. Decompose
    // assumes that order; with another one the unequal scales 2, 3, 4 would not come back as
    // given.
    m = s * r * t;
    D3DXVECTOR3 os, ot;
    D3DXQUATERNION oq;
    ASSERT_EQ(D3DXMatrixDecompose(&os, &oq, &ot, &m), D3D_OK);
    ExpectNear(os, D3DXVECTOR3(2, 3, 4));
    ExpectNear(ot, D3DXVECTOR3(5, 6, 7));
    D3DXMATRIX back;
    D3DXMatrixRotationQuaternion(&back, &oq);
    // Only the upper 3 by 3 part is compared, as that is where the rotation lives; the translation
    // was checked on its own above.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(back.m[i][j], r.m[i][j], 1e-5f);
    D3DXMATRIX zero;
    EXPECT_EQ(D3DXMatrixDecompose(&os, &oq, &ot, &zero), D3DERR_INVALIDCALL);
}
