/*
 * Checks the texture cache and the mesh cache on a real device, with small files the tests write
 * themselves. Helpers build the bytes of a DDS picture, an X-file text and the scrambled container
 * around such a text; a test writes them out, requests them by name, then looks at the entry it
 * got and at how many entries the cache holds. The mesh tests point the global texture cache at a
 * member of their fixture, so the textures a mesh takes and gives back can be counted there.
 * References must be returned before a test ends, which the closing checks for empty caches
 * confirm.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/d3dx9/d3dx9math.h"

#include "datagen/gen_models.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_scramble.h"
#include "graphics/texture_cache.h"
#include "graphics_test_util.h"

namespace {

// Copies the first four bytes of level 0 as they lie in memory, without converting them, so the
// expected values in the tests suit a texture with 32-bit texels.
uint32_t FirstTexel(IDirect3DTexture9* tex)
{
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    std::memcpy(&v, lr.pBits, 4);
    tex->UnlockRect(0);
    return v;
}

// A 4 x 4 uncompressed 32-bit DDS of one colour.
std::vector<uint8_t> SolidDds(uint32_t argb)
{
    // The four-byte magic and the 124-byte header make 128 bytes. Starting from zeros lets the
    // code set just the fields that matter; the rest, such as the four-character code, must read
    // as zero for an uncompressed picture.
    std::vector<uint8_t> b(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    std::memcpy(b.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);
    put(12, 4);
    put(16, 4);
    put(28, 1);
    put(76, 32);
    put(80, 0x41);
    put(88, 32);
    // The masks name red, green, blue and alpha from here on, and they have to agree with the byte
    // order in which the texels are pushed below.
    put(92, 0xFF0000);
    put(96, 0xFF00);
    put(100, 0xFF);
    put(104, 0xFF000000u);
    // Each texel goes out lowest byte first: 0xFFFF0000 becomes 00 00 FF FF, that is blue, green,
    // red, alpha. Sixteen texels add 64 bytes, so the file is 192 bytes long.
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(argb >> (8 * k)));
    return b;
}

// A model text: one quad with two materials' worth of faces (a quad and a
// triangle), the second material textured with `texture`.
std::string ModelText(const char* texture)
{
    // Face 0 (the quad) takes material 0 and face 1 (the triangle) takes material 1. The materials
    // differ on purpose: power 7 and specular 0.3 on the plain one, power 3 and specular 0.5 on
    // the textured one, so a test can tell values kept from the file from values replaced by the
    // texture rule.
    return std::string(R"(xof 0303txt 0032
Mesh {
 5; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;;
 2; 4;0,1,2,3;, 3;3,2,4;;
 MeshNormals { 1; 0;0;-1;; 2; 4;0,0,0,0;, 3;0,0,0;; }
 MeshTextureCoords { 5; 0;1;, 0;0;, 1;0;, 1;1;, 1;1;; }
 MeshMaterialList { 2; 2; 0, 1;;
  Material { 0.5;0.25;1;1;; 7; 0.3;0.3;0.3;; 0;0;0;; }
  Material { 1;1;1;1;; 3; 0.5;0.5;0.5;; 0;0;0;; TextureFilename { ")") +
           texture + R"("; } }
 }
}
)";
}

// Wraps a model text in the container form: the magic, two lengths, then the scrambled text. Both
// lengths are the size of the text here; the test of false headers overwrites them at offsets 4
// and 8.
std::vector<uint8_t> Container(const std::string& text)
{
    const DWORD n = static_cast<DWORD>(text.size());
    const DWORD size = ScrambledSizeBound(n);
    // Scrambling happens in place and may need more room than the text, so the payload is sized by
    // the bound and not by n. The file is not trimmed afterwards.
    std::vector<uint8_t> file(KSX_HEADER_SIZE + size);
    std::memcpy(file.data(), KSX_MAGIC, 4);
    std::memcpy(file.data() + 4, &n, 4);
    std::memcpy(file.data() + 8, &n, 4);
    std::memcpy(file.data() + KSX_HEADER_SIZE, text.data(), n);
    EXPECT_TRUE(ScrambleModelData(file.data() + KSX_HEADER_SIZE, n, size));
    return file;
}

class TextureCacheTest : public GraphicsFixture {};
class MeshCacheTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        // Set after the base has its device and before the test body runs, because loading a mesh
        // reaches the texture cache through this global and takes no cache for textures as an
        // argument.
        g_pTextureCache = &textures;
    }
    void TearDown() override
    {
        // The pointer leads into this fixture object, which is destroyed after the test, so it
        // must not stay behind for the next one.
        g_pTextureCache = nullptr;
        GraphicsFixture::TearDown();
    }
    CTextureCache textures;
};

}  // namespace

TEST_F(TextureCacheTest, SharesEntriesByNameIgnoringCaseUntilTheLastRelease)
{
    std::string path = WriteScratch("wall.tga", SolidTga(2, 2, 0xFF336699u));
    CTextureCache cache;
    CTextureEntry* a = cache.FindOrLoad(path.c_str(), 0);
    ASSERT_NE(a, nullptr);
    // The upper-case path is a second spelling of the same file. The cast to unsigned char in the
    // loop is needed because toupper is undefined for negative values.
    std::string upper = path;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The second request also asks for another load flag: the entry is shared as first loaded.
    CTextureEntry* b = cache.FindOrLoad(upper.c_str(), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_iRefCount, 2);
    EXPECT_EQ(a->m_byAlpha, 0);
    EXPECT_EQ(cache.m_Entries.size(), 1u);
    EXPECT_EQ(FirstTexel(a->m_pTexture), 0xFF336699u);

    // a and b are the same pointer, so these two calls take the count from 2 to 1 and then to 0.
    // The entry and its texture have to survive the first call and leave the cache with the
    // second.
    ReleaseTexture(&cache, a);
    ASSERT_EQ(cache.m_Entries.size(), 1u);
    EXPECT_NE(a->m_pTexture, nullptr);
    ReleaseTexture(&cache, b);
    EXPECT_TRUE(cache.m_Entries.empty());

    // A failed load must not leave an entry behind, or a later request for that name would find
    // one without a texture.
    EXPECT_EQ(cache.FindOrLoad((scratch + "\\missing.tga").c_str(), 0), nullptr);
    EXPECT_TRUE(cache.m_Entries.empty());
    EXPECT_EQ(cache.FindOrLoad(nullptr, 0), nullptr);
}

TEST_F(TextureCacheTest, FlagsFollowTheFirstCharacterOfTheRequestedName)
{
    // The texture files live in the working directory under names that
    // begin with the characters the flags look at.
    struct Case {
        const char* name;
        BYTE flag;
        BYTE alpha;
        BYTE underscore;
    } cases[] = {
        {"_scratch_tex_a.tga", 0, 0, 1},
        {"_scratch_tex_b.tga", 1, 1, 1},
        {"-scratch_tex_c.tga", 1, 0, 0},
        {"scratch_tex_d.tga", 1, 1, 0},
        {"scratch_tex_e.tga", 0, 0, 0},
    };
    CTextureCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the stream, so the bytes are on disk before the cache opens
            // the file.
            std::ofstream out(c.name, std::ios::binary);
            std::vector<uint8_t> b = SolidTga(1, 1, 0xFFFFFFFFu);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
        // The bare name is passed, not a scratch path, since the first character of the whole
        // string is what counts.
        CTextureEntry* e = cache.FindOrLoad(c.name, c.flag);
        ASSERT_NE(e, nullptr);
        // A nonzero load flag gives alpha unless the name begins with '-': the third row asks with
        // flag 1 and still gets 0. A leading '_' is recorded separately and does not change alpha,
        // as the first two rows show.
        EXPECT_EQ(e->m_byAlpha, c.alpha);
        EXPECT_EQ(e->m_byUnderscore, c.underscore);
        EXPECT_EQ(e->m_byLoadFlag, c.flag);
        ReleaseTexture(&cache, e);
        std::filesystem::remove(c.name);
    }
}

TEST_F(TextureCacheTest, CompressedFormatsPreferTheDdsSibling)
{
    // The two files differ in colour, green for the TGA and red for the DDS, so the first texel
    // tells which one was read even though the call names the TGA each time.
    std::string tga = WriteScratch("ground.tga", SolidTga(4, 4, 0xFF00FF00u));
    WriteScratch("ground.dds", SolidDds(0xFFFF0000u));
    struct Case {
        D3DFORMAT format;
        uint32_t texel;
        D3DXIMAGE_FILEFORMAT file;
    } cases[] = {
        {D3DFMT_DXT5, 0xFFFF0000u, D3DXIFF_DDS},
        {D3DFMT_DXT3, 0xFFFF0000u, D3DXIFF_DDS},
        {D3DFMT_A8R8G8B8, 0xFF00FF00u, D3DXIFF_TGA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture9* tex = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(LoadTexture(tga.c_str(), c.format, &tex, &info, nullptr), D3D_OK);
        EXPECT_EQ(info.ImageFileFormat, c.file);
        EXPECT_EQ(FirstTexel(tex), c.texel);
        tex->Release();
    }
    // Without the sibling the named file loads.
    std::filesystem::remove(RealPath(scratch + "\\ground.dds"));
    // With the DDS gone, the same DXT5 request falls back to the TGA and gives green. The last
    // call names a file that has neither form, and that is a failure.
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(LoadTexture(tga.c_str(), D3DFMT_DXT5, &tex, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(FirstTexel(tex), 0xFF00FF00u);
    tex->Release();
    EXPECT_TRUE(FAILED(LoadTexture((scratch + "\\nothing.tga").c_str(), D3DFMT_A8R8G8B8, &tex, nullptr, nullptr)));
}

// A picture made from bytes in memory: one level, managed, in the format
// asked for or the device's default; bytes that are no picture make none.
TEST_F(TextureCacheTest, TexturesFromMemoryHaveOneLevelInTheFormatAskedFor)
{
    const std::vector<uint8_t> tga = SolidTga(8, 4, 0xFF336699u);
    const UINT size = static_cast<UINT>(tga.size());
    // The default differs from the format given in the first case, so the format check below shows
    // which of the two was used.
    wrapper.m_DefaultTextureFormat = D3DFMT_A4R4G4B4;
    struct Case {
        const char* label;
        // A plain function pointer lets both creators share one loop; the lambdas capture nothing,
        // so they convert to it.
        HRESULT (*create)(const std::vector<uint8_t>&, UINT, IDirect3DTexture9**, D3DXIMAGE_INFO*);
        D3DFORMAT format;
    } cases[] = {
        {"given format",
         [](const std::vector<uint8_t>& b, UINT n, IDirect3DTexture9** t, D3DXIMAGE_INFO* i) {
             return CreateTextureInMemory(b.data(), n, D3DFMT_A8R8G8B8, t, i, nullptr);
         },
         D3DFMT_A8R8G8B8},
        {"default format",
         [](const std::vector<uint8_t>& b, UINT n, IDirect3DTexture9** t, D3DXIMAGE_INFO* i) {
             return CreateTextureInMemoryDefault(b.data(), n, t, i, nullptr);
         },
         D3DFMT_A4R4G4B4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        IDirect3DTexture9* tex = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(c.create(tga, size, &tex, &info), D3D_OK);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(info.Width, 8u);
        EXPECT_EQ(info.Height, 4u);
        EXPECT_EQ(tex->GetLevelCount(), 1u);
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(desc.Width, 8u);
        tex->Release();

        const std::vector<uint8_t> noise(64, 0x5A);
        // The pointer still holds the address of the texture released above. It has to be cleared
        // first, or the check that a failed call leaves it null would prove nothing.
        tex = nullptr;
        EXPECT_TRUE(FAILED(c.create(noise, 64, &tex, &info)));
        EXPECT_EQ(tex, nullptr);
        EXPECT_TRUE(FAILED(c.create(tga, 10, &tex, &info)));  // cut inside the header
        EXPECT_EQ(tex, nullptr);
    }
}

// The search with a texture folder and a load flag: the model's textures
// come from that folder rather than from beside the model, with the
// flag's alpha rule (a highlight); later requests share the entry.
TEST_F(MeshCacheTest, TheSearchWithATextureFolderTakesTexturesFromThere)
{
    // The texture exists in the skins folder and not beside the model, so the place it is found in
    // shows which folder was searched.
    WriteScratch("skins\\tex.tga", SolidTga(2, 2, 0xFF808080u));
    WriteScratch("model.x", ModelText("tex.tga"));
    const std::string base = scratch + "\\model";
    const std::string skins = scratch + "\\skins\\";
    CMeshCache cache;
    CMeshEntry* beside = FindOrLoadMesh(&cache, base.c_str(), 1.0f);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->m_ppTextures[1], nullptr);  // nothing beside the model
    // The entry has to leave the cache here. Otherwise the next request would share it, still
    // without its texture, and the folder would never be looked at.
    ReleaseMesh(&cache, beside);

    CMeshEntry* e = FindOrLoadMeshEx(&cache, base.c_str(), skins.c_str(), 1, 1.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_strName, base + ".x");
    EXPECT_EQ(e->m_iLoadFlag, 1);
    ASSERT_NE(e->m_ppTextures[1], nullptr);
    EXPECT_EQ(e->m_ppTextures[1]->m_strName, skins + "tex.tga");
    // Load flag 1 gives the texture alpha, and the highlight rule then replaces the file's power 3
    // and specular 0.5 with 20 and 1.
    EXPECT_FLOAT_EQ(e->m_pMaterials[1].Power, 20.0f);
    EXPECT_FLOAT_EQ(e->m_pMaterials[1].Specular.r, 1.0f);
    EXPECT_EQ(e->m_ppTextures[0], nullptr);  // the untextured material keeps its own
    EXPECT_FLOAT_EQ(e->m_pMaterials[0].Power, 7.0f);

    // The other folder, flag and scale are ignored, because the entry is found by the model's
    // name. This raises the count to 2, hence two releases at the end.
    EXPECT_EQ(FindOrLoadMeshEx(&cache, base.c_str(), "elsewhere\\", 0, 2.0f), e);
    EXPECT_EQ(e->m_iRefCount, 2);
    EXPECT_EQ(FindOrLoadMeshEx(&cache, (scratch + "\\none").c_str(), skins.c_str(), 1, 1.0f), nullptr);
    EXPECT_EQ(FindOrLoadMeshEx(nullptr, base.c_str(), skins.c_str(), 1, 1.0f), nullptr);
    EXPECT_EQ(cache.m_Entries.size(), 1u);
    ReleaseMesh(&cache, e);
    ReleaseMesh(&cache, e);
    EXPECT_TRUE(cache.m_Entries.empty());
    EXPECT_TRUE(textures.m_Entries.empty());
}

TEST_F(MeshCacheTest, ContainerIsTriedBeforeTheXFileAndADamagedOneFallsBack)
{
    WriteScratch("tex.tga", SolidTga(2, 2, 0xFF808080u));
    const std::string base = scratch + "\\model";
    struct Case {
        const char* label;
        bool container;
        bool damaged;
        bool xfile;
        const char* loadedExt;  // null: nothing loads
    } cases[] = {
        {"both forms", true, false, true, ".ksx"},
        {"only the X file", false, false, true, ".x"},
        {"damaged container", true, true, true, ".x"},
        {"only a damaged container", true, true, false, nullptr},
        {"neither", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one base name, so files left by the previous case would otherwise be
        // found by this one.
        std::filesystem::remove(RealPath(base + ".ksx"));
        std::filesystem::remove(RealPath(base + ".x"));
        if (c.container) {
            std::vector<uint8_t> k = Container(ModelText("tex.tga"));
            // The header keeps its true lengths, so the refusal has to come from unscrambling the
            // payload.
            if (c.damaged)
                k[KSX_HEADER_SIZE] = 5;  // a segment code below 32
            WriteScratch("model.ksx", k);
        }
        if (c.xfile)
            WriteScratch("model.x", ModelText("tex.tga"));
        // A new cache for each case makes sure the files are really read and no earlier entry is
        // shared.
        CMeshCache cache;
        CMeshEntry* e = FindOrLoadMesh(&cache, base.c_str(), 1.0f);
        if (!c.loadedExt) {
            EXPECT_EQ(e, nullptr);
            EXPECT_TRUE(cache.m_Entries.empty());
            continue;
        }
        ASSERT_NE(e, nullptr);
        // The entry's name carries the extension of the file that was loaded, which is how the
        // test sees whether the container or the X file won.
        EXPECT_EQ(e->m_strName, base + c.loadedExt);
        EXPECT_EQ(e->m_pMesh->GetFVF(), MESH_ENTRY_FVF);
        ASSERT_EQ(e->m_dwMaterialCount, 2u);
        ReleaseMesh(&cache, e);
    }
}

TEST_F(MeshCacheTest, SharedEntriesMaterialsTexturesAndRelease)
{
    WriteScratch("tex.tga", SolidTga(2, 2, 0xFF808080u));
    WriteScratch("model.x", ModelText("tex.tga"));
    const std::string base = scratch + "\\model";
    CMeshCache cache;
    CMeshEntry* a = FindOrLoadMesh(&cache, base.c_str(), 1.0f);
    ASSERT_NE(a, nullptr);
    std::string upper = base;
    // Changes "model" to "modeL", a difference in case alone.
    upper.back() = 'L';
    CMeshEntry* b = FindOrLoadMesh(&cache, upper.c_str(), 2.0f);  // shared: the scale of the first load stays
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_iRefCount, 2);

    // Materials: ambient copied from diffuse; the textured one takes the
    // texture's specular rule (load flag 0: no alpha, so no highlight).
    EXPECT_FLOAT_EQ(a->m_pMaterials[0].Ambient.g, 0.25f);
    EXPECT_FLOAT_EQ(a->m_pMaterials[0].Power, 7.0f);
    EXPECT_FLOAT_EQ(a->m_pMaterials[0].Specular.r, 0.3f);
    EXPECT_EQ(a->m_ppTextures[0], nullptr);
    ASSERT_NE(a->m_ppTextures[1], nullptr);
    EXPECT_EQ(a->m_ppTextures[1]->m_strName, scratch + "\\tex.tga");
    // These were 3 and 0.5 in the model text; a texture without alpha sets both to zero.
    EXPECT_FLOAT_EQ(a->m_pMaterials[1].Power, 0.0f);
    EXPECT_FLOAT_EQ(a->m_pMaterials[1].Specular.r, 0.0f);
    ASSERT_EQ(textures.m_Entries.size(), 1u);

    // Subsets sorted by attribute.
    DWORD n = 0;
    // Passing null for the table asks just for the number of entries: one range of faces for each
    // of the two materials.
    a->m_pMesh->GetAttributeTable(nullptr, &n);
    EXPECT_EQ(n, 2u);

    ReleaseMesh(&cache, a);
    EXPECT_EQ(cache.m_Entries.size(), 1u);
    // The mesh is still held by b, so its texture must be held too.
    EXPECT_EQ(textures.m_Entries.size(), 1u);
    ReleaseMesh(&cache, b);
    EXPECT_TRUE(cache.m_Entries.empty());
    EXPECT_TRUE(textures.m_Entries.empty());  // its texture went back to the texture cache
}

TEST_F(MeshCacheTest, ScaleMultipliesEveryPosition)
{
    WriteScratch("model.x", ModelText("none.tga"));
    const std::string path = scratch + "\\model.x";
    // The entries are loaded directly and not through a cache, which would share the first one and
    // ignore the second scale.
    CMeshEntry one, two;
    ASSERT_TRUE(one.LoadByPath(path.c_str(), 1.0f));
    ASSERT_TRUE(two.LoadByPath(path.c_str(), 2.0f));
    EXPECT_EQ(one.m_ppTextures[1], nullptr);  // a texture that does not load leaves the subset untextured
    ASSERT_EQ(one.m_pMesh->GetNumVertices(), two.m_pMesh->GetNumVertices());
    float* p1 = nullptr;
    float* p2 = nullptr;
    one.m_pMesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&p1));
    two.m_pMesh->LockVertexBuffer(0, reinterpret_cast<LPVOID*>(&p2));
    // The stride is turned from bytes into floats to index the locked buffers. In each vertex,
    // floats 0 to 2 are the position and 3 to 5 the normal, so index 5 is the normal's z.
    const DWORD stride = one.m_pMesh->GetNumBytesPerVertex() / sizeof(float);
    for (DWORD v = 0; v < one.m_pMesh->GetNumVertices(); ++v) {
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(p2[v * stride + k], 2.0f * p1[v * stride + k]);
        EXPECT_FLOAT_EQ(p2[v * stride + 5], p1[v * stride + 5]);  // normals untouched
    }
    one.m_pMesh->UnlockVertexBuffer();
    two.m_pMesh->UnlockVertexBuffer();
    one.Release();
    two.Release();
    EXPECT_EQ(one.m_pMesh, nullptr);
}

TEST_F(MeshCacheTest, ContainerHeaderLyingAboutItsLengthsIsRefused)
{
    // Starts from a sound container, so the lengths overwritten in each copy are the one thing
    // wrong with it.
    std::vector<uint8_t> k = Container(ModelText("tex.tga"));
    struct Case {
        const char* label;
        uint32_t unscrambled, text;
    } cases[] = {
        {"text longer than the data", 100, 200},
        {"data longer than the payload", 0x7FFFFFFF, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bad = k;
        std::memcpy(bad.data() + 4, &c.unscrambled, 4);
        std::memcpy(bad.data() + 8, &c.text, 4);
        std::string path = WriteScratch("bad.ksx", bad);
        std::vector<BYTE> text;
        EXPECT_EQ(ReadModelFile(path.c_str(), text), D3DERR_INVALIDCALL);
    }
    // Eight bytes hold the magic and the first length but not the second, so the header itself is
    // incomplete.
    std::vector<uint8_t> shortHeader(k.begin(), k.begin() + 8);
    std::string path = WriteScratch("short.ksx", shortHeader);
    std::vector<BYTE> text;
    EXPECT_EQ(ReadModelFile(path.c_str(), text), D3DERR_INVALIDCALL);
    EXPECT_EQ(ReadModelFile((scratch + "\\absent.ksx").c_str(), text), D3DERR_INVALIDCALL);
}

TEST_F(MeshCacheTest, GeneratedModelsLoadAndDrawTheirTexturedSubsets)
{
    // Both forms of each generated model hold the same model text.
    for (const char* base : {SAMPLE_BOX_MODEL, SAMPLE_SIGN_MODEL}) {
        // The scrambled form must unscramble to exactly the bytes of the plain one, or the model
        // would depend on which file is found first.
        std::vector<BYTE> fromContainer, fromText;
        ASSERT_EQ(ReadModelFile((std::string(base) + ".ksx").c_str(), fromContainer), D3D_OK) << base;
        ASSERT_EQ(ReadModelFile((std::string(base) + ".x").c_str(), fromText), D3D_OK) << base;
        EXPECT_EQ(fromContainer, fromText) << base;
    }
    CMeshCache cache;
    CMeshEntry* box = FindOrLoadMesh(&cache, SAMPLE_BOX_MODEL, 1.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_strName, std::string(SAMPLE_BOX_MODEL) + ".ksx");
    EXPECT_EQ(box->m_pMesh->GetNumFaces(), 12u);
    CMeshEntry* sign = FindOrLoadMesh(&cache, SAMPLE_SIGN_MODEL, 1.0f);
    ASSERT_NE(sign, nullptr);
    ASSERT_EQ(sign->m_dwMaterialCount, 2u);
    EXPECT_EQ(sign->m_ppTextures[0], nullptr);
    ASSERT_NE(sign->m_ppTextures[1], nullptr);
    EXPECT_EQ(sign->m_ppTextures[1]->m_strName, SAMPLE_SIGN_TEXTURE);

    // Front view, orthographic, unlit: the board shows the sign texture, the
    // post below it is untextured white.
    D3DXMATRIX view, proj, world;
    // The camera looks straight along z at height 1.35. An orthographic view keeps sizes
    // independent of distance, so the fixed pixels sampled below stay on the same parts of the
    // model.
    D3DXVECTOR3 eye(0, 1.35f, -10), at(0, 1.35f, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixOrthoLH(&proj, 6.0f, 4.5f, 0.1f, 100.0f);
    D3DXMatrixIdentity(&world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    EXPECT_TRUE(sign->Draw(&world));
    dev->EndScene();
    std::vector<DWORD> px = ReadBackBuffer();
    EXPECT_EQ(At(px, 5, 5), 0x000000u);
    EXPECT_EQ(At(px, 32, 29), 0xFFFFFFu);
    // The texel is tested by range, little red (shift 16) and much blue (shift 0), so the exact
    // shade of the sign texture may change.
    const DWORD board = At(px, 23, 15);
    EXPECT_LT(Channel(board, 16), 0x40);  // the sign's blue
    EXPECT_GT(Channel(board, 0), 0x80);
    // Starts as a pointer that is not null and is never followed, so the null found afterwards
    // must have been written by GetTexture.
    IDirect3DBaseTexture9* stage0 = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    dev->GetTexture(0, &stage0);
    EXPECT_EQ(stage0, nullptr);  // stage 0 is cleared after drawing

    ReleaseMesh(&cache, sign);
    ReleaseMesh(&cache, box);
    EXPECT_TRUE(textures.m_Entries.empty());
}
