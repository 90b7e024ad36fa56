// Text X files for the demo models: a mesh with normals, texture pairs, one
// material and skin weights, frame matrices and animation keys, written the
// way the program's model reader takes them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xfile {

using Vec3 = std::array<float, 3>;

struct MeshOut {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;                    // one per position
    std::vector<std::array<float, 2>> texCoords;  // one per position, or none
    std::vector<std::array<uint32_t, 3>> triangles;
};

// The bone a set of vertices follows, with its offset matrix.
struct Bone {
    const char* name;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
    float offset[16];
};

// The file's first line.
extern const char* const kXFileHeader;

Vec3 Sub(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Dot(const Vec3& a, const Vec3& b);
// Adds a triangle facing `outward`: clockwise seen from that side (the
// front faces of a left-handed scene that culls counter-clockwise ones).
void AddTriangle(MeshOut& m, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward);
std::string F(float v);
std::string MatrixText(const float m[16]);
void Translation(float out[16], float x, float y, float z);
// A Mesh block with one material of `diffuse` (and `texture` when not
// null) and the bones' skin weights.
std::string MeshText(const char* name, const MeshOut& m, const float diffuse[4], const char* texture,
                     const std::vector<Bone>& bones);
bool WriteText(const std::filesystem::path& path, const std::string& text);
// A rotation key about z as the X file stores it: the inverse rotation, w first.
std::string ZRotationKey(int tick, float degrees);
std::string VectorKey(int tick, float x, float y, float z);
// An AnimationKey block of `type` (0 rotation, 1 scale, 2 position).
std::string KeyBlock(int type, const std::vector<std::string>& keys);

}  // namespace xfile
