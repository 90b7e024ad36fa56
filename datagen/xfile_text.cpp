/*
 * Builds the parts of a DirectX text model as strings and writes finished text to disk. A caller
 * fills a MeshOut, with AddTriangle settling the winding, and MeshText turns it and its bones into
 * one Mesh block. ZRotationKey and VectorKey make single keys, which KeyBlock wraps. The
 * separators are the delicate part: each item brings its own closing semicolons, and the list
 * around it adds a comma or one more semicolon.
 */
#include "datagen/xfile_text.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

namespace xfile {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Adds a triangle facing `outward`: clockwise seen from that side (the
// front faces of a left-handed scene that culls counter-clockwise ones).
void AddTriangle(MeshOut& m, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward)
{
    // The positions must already be in the mesh. With a (0,0,0), b (1,0,0), c (0,1,0) the product
    // is (0,0,1); for an outward of (0,0,-1) the dot product is -1, so b and c change places. A
    // dot product of zero keeps the given order.
    const Vec3 n = Cross(Sub(m.positions[b], m.positions[a]), Sub(m.positions[c], m.positions[a]));
    if (Dot(n, outward) < 0)
        std::swap(b, c);
    m.triangles.push_back({a, b, c});
}

// Fixed notation, so no exponent ever appears, and magnitudes below half a millionth come out as
// zero. The decimal sign follows the C locale, which must use a point.
std::string F(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", static_cast<double>(v));
    return b;
}

std::string MatrixText(const float m[16])
{
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += F(m[i]) + (i == 15 ? ";;" : ",");
    return s;
}

void Translation(float out[16], float x, float y, float z)
{
    // Indices 0, 5, 10 and 15 are the diagonal. The offsets go into the fourth row, as Direct3D's
    // row vectors need.
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

// Joins the items with commas and ends the final one with `last`. Two vectors with ";\n" end in
// ";," and ";;". An empty list gives no text at all, not even `last`.
template <class T, class Fn>
std::string List(const std::vector<T>& items, const char* indent, Fn&& text, const char* last)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        s += indent + text(items[i]) + (i + 1 == items.size() ? last : ",\n");
    return s;
}

std::string MeshText(const char* name, const MeshOut& m, const float diffuse[4], const char* texture,
                     const std::vector<Bone>& bones)
{
    auto vec = [](const Vec3& v) { return F(v[0]) + ";" + F(v[1]) + ";" + F(v[2]) + ";"; };
    auto tri = [](const std::array<uint32_t, 3>& t) {
        return "3;" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ";";
    };
    std::string s = std::string(" Mesh ") + name + " {\n  " + std::to_string(m.positions.size()) + ";\n";
    s += List(m.positions, "  ", vec, ";\n");
    s += "  " + std::to_string(m.triangles.size()) + ";\n";
    s += List(m.triangles, "  ", tri, ";\n");
    s += "  MeshNormals {\n   " + std::to_string(m.normals.size()) + ";\n";
    s += List(m.normals, "   ", vec, ";\n");
    s += "   " + std::to_string(m.triangles.size()) + ";\n";
    // The normals' faces repeat the mesh's triangles, which holds only while normals[i] belongs to
    // positions[i].
    s += List(m.triangles, "   ", tri, ";\n");
    s += "  }\n";
    if (!m.texCoords.empty()) {
        s += "  MeshTextureCoords {\n   " + std::to_string(m.texCoords.size()) + ";\n";
        s += List(m.texCoords, "   ", [](const std::array<float, 2>& t) { return F(t[0]) + ";" + F(t[1]) + ";"; },
                  ";\n");
        s += "  }\n";
    }
    s += "  MeshMaterialList {\n   1;\n   " + std::to_string(m.triangles.size()) + ";\n";
    // One material index per triangle, all 0; their number must equal the count written above.
    for (size_t i = 0; i < m.triangles.size(); ++i)
        s += std::string("   0") + (i + 1 == m.triangles.size() ? ";;\n" : ",\n");
    // Only the diffuse colour carries a value; the zeros are the power, the specular and the
    // emissive colour.
    s += "   Material {\n    " + F(diffuse[0]) + ";" + F(diffuse[1]) + ";" + F(diffuse[2]) + ";" + F(diffuse[3]) +
         ";;\n    0.000000;\n    0.000000;0.000000;0.000000;;\n    0.000000;0.000000;0.000000;;\n";
    if (texture)
        s += "    TextureFilename {\n     \"" + std::string(texture) + "\";\n    }\n";
    s += "   }\n  }\n";
    if (!bones.empty()) {
        // Declares at most 2 weights per vertex and 4 per face. Nothing here checks the bones
        // against these limits, so the caller must keep to them.
        s += "  XSkinMeshHeader {\n   2;\n   4;\n   " + std::to_string(bones.size()) + ";\n  }\n";
        for (const Bone& b : bones) {
            // Only the vertex count is written, and weights pair with vertices by position, so
            // both vectors must be equally long.
            s += "  SkinWeights {\n   \"" + std::string(b.name) + "\";\n   " + std::to_string(b.vertices.size()) +
                 ";\n";
            for (size_t i = 0; i < b.vertices.size(); ++i)
                s += "   " + std::to_string(b.vertices[i]) + (i + 1 == b.vertices.size() ? ";\n" : ",\n");
            for (size_t i = 0; i < b.weights.size(); ++i)
                s += "   " + F(b.weights[i]) + (i + 1 == b.weights.size() ? ";\n" : ",\n");
            s += "   " + MatrixText(b.offset) + "\n  }\n";
        }
    }
    return s + " }\n";
}

const char* const kXFileHeader = "xof 0303txt 0032\n";

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::error_code ec;
    // The error is not tested here: if the folder is missing, opening the file fails and the check
    // after close reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the test so that a failure to write out buffered text counts too.
    out.close();
    if (!out) {
        std::fprintf(stderr, "datagen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// A rotation key about z as the X file stores it: the inverse rotation,
// w first.
std::string ZRotationKey(int tick, float degrees)
{
    // Half the angle in radians, hence 360 and not 180. For 90 degrees it is 0.785398, which gives
    // w 0.707107 and z -0.707107.
    const float half = degrees * 3.14159265f / 360.0f;
    return std::to_string(tick) + ";4;" + F(std::cos(half)) + "," + F(0.0f) + "," + F(0.0f) + "," +
           F(-std::sin(half)) + ";;";
}

std::string VectorKey(int tick, float x, float y, float z)
{
    // The 3 counts the values that follow, as the 4 does in a rotation key. Scale and position
    // keys look alike; the type given to KeyBlock tells them apart.
    return std::to_string(tick) + ";3;" + F(x) + "," + F(y) + "," + F(z) + ";;";
}

// Keys are written in the order given, not sorted by tick.
std::string KeyBlock(int type, const std::vector<std::string>& keys)
{
    std::string s = "  AnimationKey {\n   " + std::to_string(type) + ";\n   " + std::to_string(keys.size()) + ";\n";
    for (size_t i = 0; i < keys.size(); ++i)
        s += "   " + keys[i] + (i + 1 == keys.size() ? ";\n" : ",\n");
    return s + "  }\n";
}

}  // namespace xfile
