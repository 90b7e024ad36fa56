/*
 * Builds box-shaped models as X text and stores each one twice, as plain text and as a scrambled
 * container. BoxFaces yields the geometry, MaterialText the material blocks, and MeshText joins
 * them into one mesh that the callers wrap in a frame. WriteModelPair takes the finished text, has
 * BuildModelContainer scramble a copy of it, and writes both files. WriteSampleModels runs this
 * path for a box and a signpost, then paints the sign's texture.
 */
#include "datagen/gen_models.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "datagen/tga_writer.h"
#include "graphics/model_scramble.h"

namespace {

// The result of creating the folder is not tested by itself: if the folder is missing, the open
// fails and the stream check reports it.
bool WriteBytes(const std::filesystem::path& path, const void* data, size_t size)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing before the check flushes the buffer, so an error that shows up only in the last
    // write is still caught.
    out.close();
    if (!out) {
        std::fprintf(stderr, "datagen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Stores v with its lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34
// 12. b must already hold at + 4 bytes.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One normal serves all four corners, which gives the box flat sides and hard edges.
struct Face {
    float n[3];
    float c[4][3];  // corners, clockwise seen from outside
};

// The six faces of a box, corners clockwise seen from outside (front faces
// of a left-handed, clockwise-culled scene).
std::vector<Face> BoxFaces(float x0, float y0, float z0, float x1, float y1, float z1)
{
    // This needs x0 < x1, y0 < y1 and z0 < z1. Swapping one pair would reverse the winding and
    // leave the fixed normals pointing inwards. On the four sides the corners run bottom, top,
    // top, bottom, which is the order the texture coordinates in MeshText expect.
    return {
        {{0, 0, -1}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
        {{0, 0, 1}, {{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}},
        {{-1, 0, 0}, {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}},
        {{1, 0, 0}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
        {{0, 1, 0}, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}},
        {{0, -1, 0}, {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}},
    };
}

std::string F(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", static_cast<double>(v));
    return b;
}

// The values go out as diffuse RGBA, power, specular RGB and a black emissive colour. A null or
// empty texture leaves out the TextureFilename block.
std::string MaterialText(const float d[4], float power, const float spec[3], const char* texture)
{
    std::string s = "  Material {\n   " + F(d[0]) + ";" + F(d[1]) + ";" + F(d[2]) + ";" + F(d[3]) + ";;\n   " +
                    F(power) + ";\n   " + F(spec[0]) + ";" + F(spec[1]) + ";" + F(spec[2]) +
                    ";;\n   0.000000;0.000000;0.000000;;\n";
    if (texture && *texture)
        s += "   TextureFilename {\n    \"" + std::string(texture) + "\";\n   }\n";
    return s + "  }\n";
}

// One mesh made of boxes; box k uses material materialOf[k].
std::string MeshText(const char* name, const std::vector<std::vector<Face>>& boxes, const std::vector<int>& materialOf,
                     const std::vector<std::string>& materials)
{
    // These pointers refer into `boxes`, so it must stay unchanged while the text is built.
    // materialOf needs an entry for every box.
    std::vector<const Face*> faces;
    std::vector<int> faceMat;
    for (size_t b = 0; b < boxes.size(); ++b)
        for (const Face& f : boxes[b]) {
            faces.push_back(&f);
            faceMat.push_back(materialOf[b]);
        }
    // Faces share no vertices, since each needs its own texture corners: one box gives 6 faces and
    // 24 vertices. The lists below separate entries with commas and close with an extra semicolon
    // after the last.
    const size_t nv = faces.size() * 4;
    std::string s = std::string("Mesh ") + name + " {\n " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 4; ++k)
            s += " " + F(faces[i]->c[k][0]) + ";" + F(faces[i]->c[k][1]) + ";" + F(faces[i]->c[k][2]) + ";" +
                 ((i + 1 == faces.size() && k == 3) ? ";\n" : ",\n");
    s += " " + std::to_string(faces.size()) + ";\n";
    for (size_t i = 0; i < faces.size(); ++i) {
        // Face i owns vertices 4i to 4i + 3, so face 2 is written as 8,9,10,11.
        size_t b = i * 4;
        s += " 4;" + std::to_string(b) + "," + std::to_string(b + 1) + "," + std::to_string(b + 2) + "," +
             std::to_string(b + 3) + (i + 1 == faces.size() ? ";;\n" : ";,\n");
    }
    s += " MeshNormals {\n  " + std::to_string(faces.size()) + ";\n";
    for (size_t i = 0; i < faces.size(); ++i)
        s += "  " + F(faces[i]->n[0]) + ";" + F(faces[i]->n[1]) + ";" + F(faces[i]->n[2]) +
             (i + 1 == faces.size() ? ";;\n" : ";,\n");
    s += "  " + std::to_string(faces.size()) + ";\n";
    for (size_t i = 0; i < faces.size(); ++i) {
        // Normals are stored once per face, so all four corners repeat the face's own index.
        std::string k = std::to_string(i);
        s += "  4;" + k + "," + k + "," + k + "," + k + (i + 1 == faces.size() ? ";;\n" : ";,\n");
    }
    s += " }\n MeshTextureCoords {\n  " + std::to_string(nv) + ";\n";
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < nv; ++i)
        s += "  " + F(uv[i % 4][0]) + ";" + F(uv[i % 4][1]) + (i + 1 == nv ? ";;\n" : ";,\n");
    // The materials are appended after the per-face indices, and their order in `materials` is
    // what those indices count.
    s += " }\n MeshMaterialList {\n  " + std::to_string(materials.size()) + ";\n  " + std::to_string(faces.size()) +
         ";\n";
    for (size_t i = 0; i < faces.size(); ++i)
        s += "  " + std::to_string(faceMat[i]) + (i + 1 == faces.size() ? ";;\n" : ",\n");
    for (const std::string& m : materials)
        s += m;
    s += " }\n}\n";
    return s;
}

const char* kHeader = "xof 0303txt 0032\n";

}  // namespace

std::string BoxModelText(float x0, float y0, float z0, float x1, float y1, float z1, const float diffuse[4],
                         const char* texture)
{
    const float spec[3] = {0.2f, 0.2f, 0.2f};
    // The matrix is the identity, so the corners passed in are the final positions within the
    // frame.
    return std::string(kHeader) + "Frame Box {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n" +
           MeshText("BoxMesh", {BoxFaces(x0, y0, z0, x1, y1, z1)}, {0}, {MaterialText(diffuse, 8.0f, spec, texture)}) +
           "}\n";
}

std::string BoxesModelText(const char* name, const std::vector<ModelBox>& boxes)
{
    const float spec[3] = {0.25f, 0.25f, 0.25f};
    std::vector<std::vector<Face>> faces;
    std::vector<int> materialOf;
    std::vector<std::string> materials;
    for (const ModelBox& b : boxes) {
        // The index is taken before the box is added, so the first box gets 0 and matches its
        // place in `materials`.
        materialOf.push_back(int(faces.size()));
        faces.push_back(BoxFaces(b.x0, b.y0, b.z0, b.x1, b.y1, b.z1));
        materials.push_back(MaterialText(b.diffuse, 8.0f, spec, nullptr));
    }
    const std::string mesh = std::string(name) + "Mesh";
    return std::string(kHeader) + "Frame " + name +
           " {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n" +
           MeshText(mesh.c_str(), faces, materialOf, materials) + "}\n";
}

// Returns an empty vector when scrambling fails, which WriteModelPair tests for.
std::vector<uint8_t> BuildModelContainer(const std::string& xText)
{
    const DWORD n = static_cast<DWORD>(xText.size());
    const DWORD bufferSize = ScrambledSizeBound(n);
    // The text is scrambled in place, so the buffer is sized by the bound rather than by n. Both
    // length fields still hold n.
    std::vector<uint8_t> file(KSX_HEADER_SIZE + bufferSize);
    std::memcpy(file.data(), KSX_MAGIC, 4);
    Put32(file, 4, n);
    Put32(file, 8, n);
    std::memcpy(file.data() + KSX_HEADER_SIZE, xText.data(), n);
    if (!ScrambleModelData(file.data() + KSX_HEADER_SIZE, n, bufferSize))
        return {};
    return file;
}

bool WriteModelPair(const DataTree& tree, const std::string& base, const std::string& xText)
{
    // The container is built before anything is written, so a scrambling failure leaves both files
    // untouched.
    std::vector<uint8_t> ksx = BuildModelContainer(xText);
    if (ksx.empty())
        return false;
    return WriteBytes(tree.Path(base + ".x"), xText.data(), xText.size()) &&
           WriteBytes(tree.Path(base + ".KSX"), ksx.data(), ksx.size());
}

bool WriteSampleModels(const DataTree& tree)
{
    const float grey[4] = {0.6f, 0.6f, 0.62f, 1.0f};
    if (!WriteModelPair(tree, SAMPLE_BOX_MODEL, BoxModelText(-1, 0, -1, 1, 2, 1, grey, nullptr)))
        return false;

    // Signpost: a dark post (material 0) and a board with the sign texture
    // (material 1), placed under a frame that lifts the whole model.
    const float post[4] = {0.25f, 0.25f, 0.28f, 1.0f};
    const float board[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float spec[3] = {0.3f, 0.3f, 0.3f};
    // The last matrix row moves the model up by 0.5: the post's -0.5..2.0 becomes 0..2.5, so it
    // stands on the ground. The back of the board, at z = -0.1, meets the front of the post.
    std::string text = std::string(kHeader) +
                       "Frame Signpost {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.5,0.0,1.0;;\n }\n" +
                       MeshText("SignpostMesh", {BoxFaces(-0.1f, -0.5f, -0.1f, 0.1f, 2.0f, 0.1f), BoxFaces(-1.0f, 1.2f, -0.15f, 1.0f, 2.2f, -0.1f)},
                                {0, 1},
                                {MaterialText(post, 4.0f, spec, nullptr), MaterialText(board, 16.0f, spec, "sign.tga")}) +
                       "}\n";
    if (!WriteModelPair(tree, SAMPLE_SIGN_MODEL, text))
        return false;

    // The sign: a blue board with a white border and a white arrow.
    constexpr int W = 64, H = 32;
    std::vector<uint32_t> px(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool border = x < 3 || y < 3 || x >= W - 3 || y >= H - 3;
            int ax = x - 12, ay = y - H / 2;
            bool shaft = ax >= 0 && ax < 28 && std::abs(ay) <= 3;
            // The head narrows by one pixel a side per column: half-height 12 at ax = 28 and 0 at
            // ax = 40, which puts the tip at x = 52.
            bool head = ax >= 28 && ax < 44 && std::abs(ay) <= 44 - ax - 4;
            px[y * W + x] = (border || shaft || head) ? 0xFFF4F4F4u : 0xFF1E4FA0u;
        }
    std::error_code ec;
    std::filesystem::create_directories(tree.Path(SAMPLE_SIGN_TEXTURE).parent_path(), ec);
    return WriteTgaTrueColour(tree.Path(SAMPLE_SIGN_TEXTURE).string(), W, H, px, 32);
}
