/*
 * Builds the flying and swimming ambient objects as text-format X models out of coloured
 * primitives and writes them, with their textures, into the data tree. A model function fills an
 * AmbientMeshBuilder, MeshText turns the collected arrays into a mesh block, and StaticModel or
 * SkinnedModel wraps that in frames and, for the latter, an animation. The bone list decides the
 * form: with bones, the mesh also gets skin weights and texture coordinates into a baked shade
 * texture. That texture and the coordinates are both derived from kShadePalette, so they must stay
 * in step. WriteAmbientModels runs the whole table, while AmbientModelText gives one model's text
 * by name.
 */
#include "datagen/gen_ambient_models.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "datagen/gen_models.h"
#include "datagen/tga_writer.h"
#include "mapview/ambient_kinds.h"

namespace {

constexpr float kPi = 3.14159265358979f;

struct V {
    float x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero-length vector has no direction, so it gives straight up instead of dividing by zero.
V Unit(V a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? a * (1.0f / l) : V{0, 1, 0};
}

std::string Num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", static_cast<double>(v));
    return b;
}

// The colours of the bone-animated models. Their pictures are drawn without
// lighting, so each colour is a row of the shade texture beside the model,
// from dark to bright, and a vertex picks the column of its light.
constexpr uint32_t kShadePalette[] = {
    0xC8282A, 0xE8B830, 0x202020, 0xF0C8A0, 0xF4F6F8, 0x8B5A2B, 0x5A3A1A, 0x9A6A3C, 0xFF2020, 0xD8C8A0,
    0xC8CCD2, 0xF0B020, 0x101010, 0xE2E6EA, 0x3A3E44, 0x3A4E6E, 0xB4C2D0, 0x101418,
};
// The palette's 18 colours take the first 18 of the 32 rows. More than 32 colours would make
// ShadePixels write past its pixel buffer.
constexpr int kShadeRows = 32, kShadeColumns = 64;
constexpr const char* kShadeTexture = "shade.tga";

// Matches the exact colour value. A colour that is not in the palette gets row 0, so a new colour
// in a bone-animated model needs its own palette entry.
int ShadeRow(uint32_t colour)
{
    for (size_t i = 0; i < std::size(kShadePalette); ++i)
        if (kShadePalette[i] == colour)
            return int(i);
    return 0;
}

// Brightness of column c: 0.5 in the shadow up to 1.15 in full light.
float ShadeOfColumn(int c) { return 0.5f + 0.65f * float(c) / float(kShadeColumns - 1); }

// The light the shading is baked for: from above, ahead and to the left.
float ShadeColumnOfNormal(float nx, float ny, float nz)
{
    // The normal must have unit length, as only the light vector is normalised here.
    const float l[3] = {-0.35f, 0.85f, -0.4f};
    const float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const float d = std::max(0.0f, (nx * l[0] + ny * l[1] + nz * l[2]) / len);
    // The ambient share of 0.25 keeps the result within 15.75 to 63. A normal straight up gives d
    // = 0.848 and column 55.8, while one facing away from the light stays at 15.75.
    return (0.25f + 0.75f * d) * float(kShadeColumns - 1);
}

// A bone of a skinned model: its pivot (the frame's translation from the
// root) and, when animated, its rotation keys about `axis` in degrees.
struct BoneSpec {
    // This name ties together the bone's frame, its skin weights and its animation track, so it
    // has to be unique within a model.
    const char* name;
    // Given in final mesh coordinates: the builder's offset is not applied to it, so a model that
    // uses SetOffset has to add the same offset here.
    V pivot;
    V axis;
    std::vector<std::pair<int, float>> keys;  // tick, degrees
};

// Triangle meshes of coloured parts with smooth or flat normals; every
// vertex belongs to one bone (0 for static models).
class AmbientMeshBuilder {
public:
    // Applies to vertices added from now on. The number is an index into the bone list later given
    // to MeshText; a vertex with an index outside that list would get no weight.
    void SetBone(int bone) { m_Bone = bone; }
    // Also applies only to vertices added afterwards; normals are left as they are.
    void SetOffset(V offset) { m_Offset = offset; }

    // Lays a grid of (rings + 1) by (segments + 1) vertices, 135 with the defaults. The last
    // column repeats the first, so the faces need no wrap-around. All three radii must be
    // non-zero.
    void Ellipsoid(V c, V r, uint32_t colour, int rings = 8, int segments = 14)
    {
        // Material comes before the first AddVertex, which copies the colour of the current
        // material into the vertex. The other shapes keep the same order.
        const int mat = Material(colour);
        const uint32_t base = uint32_t(m_Pos.size());
        for (int i = 0; i <= rings; ++i) {
            const float lat = kPi * float(i) / float(rings);
            for (int j = 0; j <= segments; ++j) {
                const float lon = 2.0f * kPi * float(j) / float(segments);
                const V u{std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
                // The normal divides by the radii where the position multiplies, as a stretched
                // sphere needs. With radii 7.5 and 1.3, the point halfway up at 45 degrees has the
                // normal (0.17, 0.99), nearly upright, as the flat top of a disc should.
                AddVertex(c + V{u.x * r.x, u.y * r.y, u.z * r.z}, Unit({u.x / r.x, u.y / r.y, u.z / r.z}));
            }
        }
        auto at = [&](int i, int j) { return base + uint32_t(i * (segments + 1) + j); };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                // The four corners of one grid cell. At the first and last ring one side of the
                // cell shrinks to the pole, so only one of its two triangles is kept there and no
                // zero-area face is written.
                const uint32_t a = at(i, j), b = at(i, j + 1), cc = at(i + 1, j + 1), d = at(i + 1, j);
                if (i > 0)
                    Triangle(a, b, cc, mat, c + m_Offset);
                if (i + 1 < rings)
                    Triangle(a, cc, d, mat, c + m_Offset);
            }
    }

    // A truncated cone from a (radius ra) to b (radius rb), capped.
    void Tube(V a, V b, float ra, float rb, uint32_t colour, int segments = 10)
    {
        const int mat = Material(colour);
        const V d = Unit(b - a);
        // The helper axis must not be parallel to the tube, or the cross product vanishes. Steep
        // tubes, such as the vertical rotor mast with d.y = 1, use the x axis instead of y.
        const V u = Unit(std::fabs(d.y) < 0.9f ? Cross(d, V{0, 1, 0}) : Cross(d, V{1, 0, 0}));
        const V w = Cross(d, u);
        // Stored positions already contain the offset, so the reference point for the winding test
        // needs it too.
        const V centre = (a + b) * 0.5f + m_Offset;
        const uint32_t base = uint32_t(m_Pos.size());
        for (int j = 0; j <= segments; ++j) {
            const float t = 2.0f * kPi * float(j) / float(segments);
            // The normal is purely radial and ignores the taper, so a cone is lit like a cylinder.
            const V n = u * std::cos(t) + w * std::sin(t);
            AddVertex(a + n * ra, n);
            AddVertex(b + n * rb, n);
        }
        for (int j = 0; j < segments; ++j) {
            // Vertices alternate between end a (even) and end b (odd). The loop above made
            // segments + 1 pairs, so p + 3 stays in range for the last segment.
            const uint32_t p = base + uint32_t(2 * j);
            Triangle(p, p + 1, p + 3, mat, centre);
            Triangle(p, p + 3, p + 2, mat, centre);
        }
        // The caps get vertices of their own, because they need flat normals along the axis while
        // the side vertices point outwards. With a single normal there is no seam, so the ring
        // wraps with a modulo.
        for (int cap = 0; cap < 2; ++cap) {
            const V c = cap ? b : a;
            const float r = cap ? rb : ra;
            const V n = cap ? d : d * -1.0f;
            const uint32_t mid = AddVertex(c, n);
            const uint32_t ring = uint32_t(m_Pos.size());
            for (int j = 0; j < segments; ++j) {
                const float t = 2.0f * kPi * float(j) / float(segments);
                AddVertex(c + (u * std::cos(t) + w * std::sin(t)) * r, n);
            }
            for (int j = 0; j < segments; ++j)
                Triangle(mid, ring + uint32_t(j), ring + uint32_t((j + 1) % segments), mat, centre);
        }
    }

    void Box(V lo, V hi, uint32_t colour)
    {
        // Corners 0 to 3 lie at lo.z and 4 to 7 at hi.z. Each face lists its corners in order
        // round the edge, which the fan in Flat needs; their direction of turn does not matter.
        const V c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
        for (const auto& f : faces)
            Flat({c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, colour, (lo + hi) * 0.5f);
    }

    // A convex planar outline swept by `extrude`: both faces and the sides.
    void Prism(const std::vector<V>& outline, V extrude, uint32_t colour)
    {
        // The centre of the body serves as the inner point for turning the faces outwards. This
        // and the fan in Flat rely on the outline being convex, with at least three points. Four
        // points give six faces.
        V inside{0, 0, 0};
        for (const V& p : outline)
            inside = inside + p * (1.0f / float(outline.size()));
        inside = inside + extrude * 0.5f;
        std::vector<V> top;
        for (const V& p : outline)
            top.push_back(p + extrude);
        Flat(outline, colour, inside);
        Flat(top, colour, inside);
        for (size_t i = 0; i < outline.size(); ++i) {
            const size_t j = (i + 1) % outline.size();
            Flat({outline[i], outline[j], top[j], top[i]}, colour, inside);
        }
    }

    // A mirrored copy (x -> -x) of what Prism makes of the outline.
    void MirroredPrisms(const std::vector<V>& outline, V extrude, uint32_t colour)
    {
        // Both the given shape and its mirror are added. Mirroring reverses the turn of the
        // outline, which does no harm because Triangle sets the winding itself.
        Prism(outline, extrude, colour);
        std::vector<V> mirror;
        for (const V& p : outline)
            mirror.push_back({-p.x, p.y, p.z});
        Prism(mirror, {-extrude.x, extrude.y, extrude.z}, colour);
    }

    std::string MeshText(const char* name, const std::vector<BoneSpec>& bones) const;

private:
    // The one place where the offset is added, so callers pass coordinates without it. The four
    // vertex arrays grow together here and must stay the same length.
    uint32_t AddVertex(V p, V n)
    {
        m_Pos.push_back(p + m_Offset);
        m_Normal.push_back(n);
        m_VertexColour.push_back(m_Colours.empty() ? 0 : m_Colours[size_t(m_CurrentMat)]);
        m_Bones.push_back(m_Bone);
        return uint32_t(m_Pos.size() - 1);
    }

    // Front faces turn clockwise seen from outside: the cross product of
    // their edges points away from `inside`.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, int mat, V inside)
    {
        // For a = (0,0,0), b = (0,0,1), c = (1,0,0) the cross product is (0,1,0). With the inner
        // point at y = -1 the dot product is 1 and the order stays; with it at y = 1 the result is
        // negative and b and c change places.
        const V n = Cross(m_Pos[b] - m_Pos[a], m_Pos[c] - m_Pos[a]);
        const V centre = (m_Pos[a] + m_Pos[b] + m_Pos[c]) * (1.0f / 3.0f);
        if (Dot(n, centre - inside) < 0.0f)
            std::swap(b, c);
        m_Tris.push_back({a, b, c});
        m_TriMat.push_back(mat);
    }

    // Makes one flat polygon with vertices of its own, so that neighbouring faces keep a hard
    // edge. The first three points must not lie on one line, since the normal comes from them.
    // Both pts and `inside` are without the offset.
    void Flat(const std::vector<V>& pts, uint32_t colour, V inside)
    {
        const int mat = Material(colour);
        V n = Unit(Cross(pts[1] - pts[0], pts[2] - pts[0]));
        V centre{0, 0, 0};
        for (const V& p : pts)
            centre = centre + p * (1.0f / float(pts.size()));
        if (Dot(n, centre - inside) < 0.0f)
            n = n * -1.0f;
        const uint32_t base = uint32_t(m_Pos.size());
        for (const V& p : pts)
            AddVertex(p, n);
        // A fan round the first point: n points give n - 2 triangles. The offset is added to
        // `inside` only here, because Triangle compares it with stored positions.
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            Triangle(base, base + uint32_t(i), base + uint32_t(i + 1), mat, inside + m_Offset);
    }

    // Gives each distinct colour one material, and makes it the current one that AddVertex reads.
    int Material(uint32_t colour)
    {
        for (size_t i = 0; i < m_Colours.size(); ++i)
            if (m_Colours[i] == colour)
                return m_CurrentMat = int(i);
        m_Colours.push_back(colour);
        return m_CurrentMat = int(m_Colours.size() - 1);
    }

    V m_Offset{0, 0, 0};
    int m_Bone = 0;
    // m_Pos, m_Normal, m_Bones and m_VertexColour are parallel, one entry per vertex.
    std::vector<V> m_Pos, m_Normal;
    std::vector<int> m_Bones;
    std::vector<uint32_t> m_VertexColour;
    int m_CurrentMat = 0;
    // Parallel to m_TriMat, whose values index m_Colours.
    std::vector<std::array<uint32_t, 3>> m_Tris;
    std::vector<int> m_TriMat;
    std::vector<uint32_t> m_Colours;
};

std::string Identity() { return "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;"; }

// The matrix is written row by row with the translation in the last row, as Direct3D's row vectors
// need it.
std::string Translation(V t)
{
    return "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0," + Num(t.x) + "," + Num(t.y) + "," + Num(t.z) + ",1.0;;";
}

// Writes the blocks one after the other: positions and faces, normals, texture coordinates when
// there are bones, materials, and the skin data last. An empty bone list gives a plain coloured
// mesh.
std::string AmbientMeshBuilder::MeshText(const char* name, const std::vector<BoneSpec>& bones) const
{
    auto vec = [](V v) { return Num(v.x) + ";" + Num(v.y) + ";" + Num(v.z) + ";"; };
    // Each item brings its own closing semicolon; this adds a comma between items and one more
    // semicolon after the last. No items give an empty string.
    auto list = [](size_t n, auto&& item, const char* indent) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += indent + item(i) + (i + 1 == n ? ";\n" : ",\n");
        return s;
    };
    auto tri = [&](size_t i) {
        return "3;" + std::to_string(m_Tris[i][0]) + "," + std::to_string(m_Tris[i][1]) + "," +
               std::to_string(m_Tris[i][2]) + ";";
    };
    std::string s = std::string(" Mesh ") + name + " {\n  " + std::to_string(m_Pos.size()) + ";\n";
    s += list(m_Pos.size(), [&](size_t i) { return vec(m_Pos[i]); }, "  ");
    s += "  " + std::to_string(m_Tris.size()) + ";\n" + list(m_Tris.size(), tri, "  ");
    s += "  MeshNormals {\n   " + std::to_string(m_Normal.size()) + ";\n";
    s += list(m_Normal.size(), [&](size_t i) { return vec(m_Normal[i]); }, "   ");
    // The normals have a face list of their own in this format. It can repeat the same indices,
    // because each vertex has exactly one normal at the same position in its array.
    s += "   " + std::to_string(m_Tris.size()) + ";\n" + list(m_Tris.size(), tri, "   ") + "  }\n";
    const bool shaded = !bones.empty();
    if (shaded) {
        s += "  MeshTextureCoords {\n   " + std::to_string(m_Pos.size()) + ";\n";
        s += list(
            m_Pos.size(),
            [&](size_t i) {
                // Aims at the middle of a texel, so that filtering does not bleed in from the
                // neighbouring column, or in v from another colour's row. A white vertex facing
                // straight up gets u = 55.5 / 64 = 0.8672 and v = 4.5 / 32 = 0.1406.
                const float u = (std::floor(ShadeColumnOfNormal(m_Normal[i].x, m_Normal[i].y, m_Normal[i].z)) + 0.5f) /
                                float(kShadeColumns);
                const float v = (float(ShadeRow(m_VertexColour[i])) + 0.5f) / float(kShadeRows);
                return Num(u) + ";" + Num(v) + ";";
            },
            "   ");
        s += "  }\n";
    }
    s += "  MeshMaterialList {\n   " + std::to_string(m_Colours.size()) + ";\n   " + std::to_string(m_Tris.size()) +
         ";\n";
    for (size_t i = 0; i < m_TriMat.size(); ++i)
        s += "   " + std::to_string(m_TriMat[i]) + (i + 1 == m_TriMat.size() ? ";;\n" : ",\n");
    // Splits 0xRRGGBB into fractions: 0x2A4A78 becomes 0.1647, 0.2902, 0.4706. The texture is
    // named without a folder, so it has to lie beside the model file.
    for (uint32_t c : m_Colours) {
        auto ch = [&](int shift) { return Num(float((c >> shift) & 0xFF) / 255.0f); };
        s += "   Material {\n    " + ch(16) + ";" + ch(8) + ";" + ch(0) + ";1.0000;;\n    8.0000;\n";
        s += "    0.2000;0.2000;0.2000;;\n    0.0000;0.0000;0.0000;;\n";
        if (shaded)
            s += "    TextureFilename {\n     \"" + std::string(kShadeTexture) + "\";\n    }\n";
        s += "   }\n";
    }
    s += "  }\n";
    if (!bones.empty()) {
        s += "  XSkinMeshHeader {\n   2;\n   4;\n   " + std::to_string(bones.size()) + ";\n  }\n";
        for (size_t b = 0; b < bones.size(); ++b) {
            // Each vertex appears under exactly one bone with the full weight of 1, which makes
            // the parts rigid: they turn but do not bend.
            std::vector<size_t> mine;
            for (size_t v = 0; v < m_Bones.size(); ++v)
                if (m_Bones[v] == int(b))
                    mine.push_back(v);
            s += "  SkinWeights {\n   \"" + std::string(bones[b].name) + "\";\n   " + std::to_string(mine.size()) +
                 ";\n";
            s += list(mine.size(), [&](size_t i) { return std::to_string(mine[i]); }, "   ");
            s += list(mine.size(), [](size_t) { return std::string("1.0000"); }, "   ");
            // The offset matrix undoes the bone frame's translation, so vertices turn about the
            // pivot and the rest pose leaves them in place. A bare negated translation is enough
            // because the bone frames have no rotation and sit directly under an identity root
            // frame.
            s += "   " + Translation(bones[b].pivot * -1.0f) + "\n  }\n";
        }
    }
    return s + " }\n";
}

// Passes no bones, so the mesh has neither texture coordinates nor skin data.
std::string StaticModel(const char* frame, const AmbientMeshBuilder& m)
{
    return "xof 0303txt 0032\nFrame " + std::string(frame) + " {\n FrameTransformMatrix {\n  " + Identity() +
           "\n }\n" + m.MeshText((std::string(frame) + "Mesh").c_str(), {}) + "}\n";
}

// A rotation key as the model file stores it: the inverse rotation, w first.
std::string RotationKey(int tick, V axis, float degrees)
{
    // Half the angle in radians, as a quaternion needs. For 32 degrees about z this is 0.2793,
    // giving w = 0.9613 and z = -0.2756; the minus sign in the next line makes the rotation
    // inverse.
    const float h = degrees * kPi / 360.0f;
    const V a = Unit(axis) * -std::sin(h);
    return std::to_string(tick) + ";4;" + Num(std::cos(h)) + "," + Num(a.x) + "," + Num(a.y) + "," + Num(a.z) + ";;";
}

// All bones become sibling frames inside the root frame, so no bone moves another. The
// translations written here are the ones MeshText cancels in its offset matrices, so both must get
// the same bone list.
std::string SkinnedModel(const char* frame, const AmbientMeshBuilder& m, const std::vector<BoneSpec>& bones,
                         const char* animation, int ticksPerSecond)
{
    std::string s = "xof 0303txt 0032\nAnimTicksPerSecond {\n " + std::to_string(ticksPerSecond) + ";\n}\n";
    s += "Frame " + std::string(frame) + " {\n FrameTransformMatrix {\n  " + Identity() + "\n }\n";
    s += m.MeshText((std::string(frame) + "Mesh").c_str(), bones);
    for (const BoneSpec& b : bones)
        s += " Frame " + std::string(b.name) + " {\n  FrameTransformMatrix {\n   " + Translation(b.pivot) +
             "\n  }\n }\n";
    s += "}\nAnimationSet " + std::string(animation) + " {\n";
    for (const BoneSpec& b : bones) {
        // A bone without keys gets no track and keeps the pose of its frame.
        if (b.keys.empty())
            continue;
        s += " Animation {\n  { " + std::string(b.name) + " }\n  AnimationKey {\n   0;\n   " +
             std::to_string(b.keys.size()) + ";\n";
        for (size_t i = 0; i < b.keys.size(); ++i)
            s += "   " + RotationKey(b.keys[i].first, b.axis, b.keys[i].second) +
                 (i + 1 == b.keys.size() ? ";\n" : ",\n");
        // Two equal position keys, at tick 0 and at the last rotation tick, hold the bone at its
        // pivot for the whole cycle.
        s += "  }\n  AnimationKey {\n   2;\n   2;\n";
        s += "   0;3;" + Num(b.pivot.x) + "," + Num(b.pivot.y) + "," + Num(b.pivot.z) + ";;,\n";
        s += "   " + std::to_string(b.keys.back().first) + ";3;" + Num(b.pivot.x) + "," + Num(b.pivot.y) + "," +
             Num(b.pivot.z) + ";;;\n  }\n }\n";
    }
    return s + "}\n";
}

// ---- The models ----

constexpr uint32_t kWhite = 0xF4F6F8, kLightGrey = 0xC8CCD2, kGrey = 0x8A9098, kDarkGrey = 0x3A3E44;
// The palette of the shade texture repeats some of these values as plain numbers. If a colour used
// by a bone-animated model changes here, it must change there too, or ShadeRow falls back to row
// 0.
constexpr uint32_t kGlass = 0x2A4A78, kRed = 0xC8282A, kGold = 0xE8B830, kBlue = 0x2458B0;

// The nose points towards -z and y is up: the body runs from z = -24 at the nose to 27 at the
// tail. The bone-animated models also face -z.
std::string JetText()
{
    AmbientMeshBuilder m;
    m.Tube({0, 0, -18}, {0, 0, 20}, 2.6f, 2.6f, kWhite, 14);
    m.Ellipsoid({0, 0, -18}, {2.6f, 2.6f, 6.0f}, kWhite);
    m.Tube({0, 0, 20}, {0, 1.4f, 27}, 2.6f, 0.7f, kWhite, 14);
    m.Ellipsoid({0, 1.1f, -20.5f}, {1.7f, 0.9f, 2.0f}, kGlass);
    // At 2.7 the stripe is 0.1 wider than the hull, so it stands clear of the hull's surface on
    // both sides.
    m.Box({-2.7f, -0.2f, -15}, {2.7f, 0.5f, 19}, kBlue);
    m.MirroredPrisms({{2.2f, -0.6f, -5}, {24, -0.2f, 7}, {24, -0.2f, 9.5f}, {2.2f, -0.6f, 6}}, {0, 0.5f, 0},
                     kLightGrey);
    m.MirroredPrisms({{1.5f, 1.3f, 20}, {9, 1.5f, 25}, {9, 1.5f, 26.5f}, {1.2f, 1.3f, 25.5f}}, {0, 0.35f, 0},
                     kLightGrey);
    m.Prism({{-0.3f, 1.5f, 18}, {-0.3f, 10, 24.5f}, {-0.3f, 10, 27}, {-0.3f, 1.5f, 26}}, {0.6f, 0, 0}, kBlue);
    for (float x : {-9.0f, 9.0f}) {
        m.Tube({x, -1.9f, -1.5f}, {x, -1.9f, 5.0f}, 1.35f, 1.15f, kGrey, 12);
        // A disc smaller than the engine tube and slightly ahead of its front cap, so that a grey
        // rim stays visible around a dark intake.
        m.Ellipsoid({x, -1.9f, -1.6f}, {1.0f, 1.0f, 0.3f}, kDarkGrey, 4, 10);
    }
    return StaticModel("Jet", m);
}

std::string UfoText()
{
    AmbientMeshBuilder m;
    m.Ellipsoid({0, -2.2f, 0}, {7.5f, 1.3f, 7.5f}, 0xC6CCD6, 8, 24);
    m.Ellipsoid({0, -1.2f, 0}, {3.2f, 2.5f, 3.2f}, 0x78DCF8, 8, 18);
    m.Ellipsoid({0, -3.3f, 0}, {3.6f, 1.0f, 3.6f}, 0x606874, 6, 18);
    const uint32_t lights[3] = {0xFFE040, 0xFF4040, 0x50FF70};
    // Nine lamps 40 degrees apart go through the three colours three times. As nine is a multiple
    // of three, no two neighbours match, not even the last and the first.
    for (int i = 0; i < 9; ++i) {
        const float a = 2.0f * kPi * float(i) / 9.0f;
        m.Ellipsoid({6.4f * std::cos(a), -1.8f, 6.4f * std::sin(a)}, {0.6f, 0.45f, 0.6f}, lights[i % 3], 4, 8);
    }
    return StaticModel("Ufo", m);
}

std::string AirshipText()
{
    AmbientMeshBuilder m;
    m.Ellipsoid({0, 19, 0}, {9, 9, 30}, 0xE6E4DA, 12, 20);
    m.Ellipsoid({0, 19, -3}, {9.2f, 9.2f, 2.4f}, kRed, 8, 20);
    m.Ellipsoid({0, 19, 9}, {8.3f, 8.3f, 1.6f}, kRed, 8, 20);
    m.Box({-2.6f, 6, -8}, {2.6f, 10, 6}, 0xF0E6C8);
    // The glass is 0.1 wider than the cabin but shorter, so it shows as a window band on the two
    // sides only.
    m.Box({-2.7f, 7.6f, -7}, {2.7f, 8.8f, 5}, kGlass);
    m.Box({-0.4f, 9.5f, -5}, {0.4f, 11, 3}, kGrey);
    for (float x : {-4.2f, 4.2f})
        m.Ellipsoid({x, 8.2f, 4}, {1.1f, 1.1f, 1.8f}, kGrey, 6, 10);
    // Upper and lower fins are separate prisms because mirroring works only across x; the side
    // pair below can use it.
    m.Prism({{-0.4f, 25, 20}, {-0.4f, 34, 28}, {-0.4f, 34, 31}, {-0.4f, 26, 30}}, {0.8f, 0, 0}, kRed);
    m.Prism({{-0.4f, 13, 20}, {-0.4f, 4, 28}, {-0.4f, 4, 31}, {-0.4f, 12, 30}}, {0.8f, 0, 0}, kRed);
    m.MirroredPrisms({{6, 18.6f, 20}, {15, 18.6f, 28}, {15, 18.6f, 31}, {7, 18.6f, 30}}, {0, 0.8f, 0}, kRed);
    return StaticModel("Airship", m);
}

std::string HelicopterText()
{
    AmbientMeshBuilder m;
    m.Ellipsoid({0, 2.4f, -0.8f}, {1.5f, 1.4f, 2.4f}, kRed);
    m.Ellipsoid({0, 2.85f, -2.3f}, {1.15f, 0.9f, 1.0f}, kGlass);
    m.Tube({0, 2.6f, 1.2f}, {0, 3.0f, 6.2f}, 0.45f, 0.25f, kRed);
    m.Prism({{-0.1f, 2.8f, 5.4f}, {-0.1f, 4.3f, 6.3f}, {-0.1f, 4.3f, 6.7f}, {-0.1f, 2.8f, 6.5f}}, {0.2f, 0, 0},
            kWhite);
    m.Box({0.12f, 2.6f, 5.9f}, {0.22f, 3.6f, 6.2f}, kDarkGrey);
    for (float x : {-1.1f, 1.1f}) {
        m.Box({x - 0.12f, 0.55f, -2.4f}, {x + 0.12f, 0.75f, 2.1f}, kDarkGrey);
        m.Box({x - 0.07f, 0.7f, -1.2f}, {x + 0.07f, 1.4f, -1.0f}, kDarkGrey);
        m.Box({x - 0.07f, 0.7f, 0.8f}, {x + 0.07f, 1.4f, 1.0f}, kDarkGrey);
    }
    m.Tube({0, 3.7f, 0}, {0, 4.3f, 0}, 0.22f, 0.18f, kGrey);
    return StaticModel("Heli", m);
}

// Shares the helicopter's coordinates: the blades start at y = 4.3, the top of the mast, and are
// centred on x = z = 0, so that the rotor can turn about the y axis without wobbling.
std::string RotorText()
{
    AmbientMeshBuilder m;
    m.Box({-4.6f, 4.3f, -0.22f}, {4.6f, 4.42f, 0.22f}, kDarkGrey);
    m.Box({-0.22f, 4.3f, -4.6f}, {0.22f, 4.42f, 4.6f}, kDarkGrey);
    m.Ellipsoid({0, 4.4f, 0}, {0.4f, 0.25f, 0.4f}, kGrey, 4, 8);
    return StaticModel("HeliRotor", m);
}

std::string SeagullText()
{
    AmbientMeshBuilder m;
    // The order matters, as SetBone below uses these positions. The wings have opposite angles and
    // so beat together as mirror images. First and last keys are equal, so the loop closes without
    // a jump; 30 ticks at 100 per second make a beat of 0.3 seconds.
    std::vector<BoneSpec> bones = {
        {"Body", {0, 0, 0}, {0, 0, 1}, {}},
        {"LeftWing", {-1.6f, 0.6f, 0}, {0, 0, 1}, {{0, -28}, {15, 32}, {30, -28}}},
        {"RightWing", {1.6f, 0.6f, 0}, {0, 0, 1}, {{0, 28}, {15, -32}, {30, 28}}},
    };
    m.SetBone(0);
    m.Ellipsoid({0, 0, 0}, {1.8f, 1.8f, 5.5f}, kWhite);
    m.Ellipsoid({0, 1.0f, -5.2f}, {1.4f, 1.4f, 1.6f}, kWhite);
    m.Tube({0, 0.9f, -6.5f}, {0, 0.6f, -8.3f}, 0.38f, 0.1f, 0xF0B020, 8);
    for (float x : {-0.8f, 0.8f})
        m.Ellipsoid({x, 1.5f, -5.9f}, {0.25f, 0.25f, 0.25f}, 0x101010, 4, 6);
    m.Prism({{-1.5f, 0.1f, 5}, {1.5f, 0.1f, 5}, {2.3f, 0.2f, 8.6f}, {-2.3f, 0.2f, 8.6f}}, {0, 0.3f, 0}, kLightGrey);
    for (int side = 0; side < 2; ++side) {
        const float s = side ? 1.0f : -1.0f;
        // Side 0 is the left wing with negative x and bone 1, side 1 the right wing with bone 2.
        // The inner edge at 1.4 lies within the body's radius of 1.8, so the root stays covered
        // during the beat.
        m.SetBone(1 + side);
        m.Prism({{1.4f * s, 0.4f, -1.8f}, {8 * s, 0.4f, -1.4f}, {8 * s, 0.4f, 2.6f}, {1.4f * s, 0.4f, 2.0f}},
                {0, 0.4f, 0}, 0xE2E6EA);
        m.Prism({{8 * s, 0.45f, -1.4f}, {15 * s, 0.45f, 1.4f}, {14.5f * s, 0.45f, 3.0f}, {8 * s, 0.45f, 2.6f}},
                {0, 0.3f, 0}, kDarkGrey);
    }
    return SkinnedModel("Seagull", m, bones, "Flap", 100);
}

std::string SantaText()
{
    AmbientMeshBuilder m;
    // Centres the whole team on the origin: the parts run from about z = -5.75 to 3.6, which
    // becomes -4.70 to 4.65.
    m.SetOffset({0, 0, 1.05f});
    // Positions along z before the offset, used for both the leg pivots and the bodies, so that a
    // moved deer keeps its legs attached.
    const float deer[2] = {-1.8f, -4.4f};
    std::vector<BoneSpec> bones = {{"Sleigh", {0, 0, 0}, {1, 0, 0}, {}}};
    for (int d = 0; d < 2; ++d)
        for (int leg = 0; leg < 2; ++leg) {
            static const char* const kNames[2][2] = {{"Deer1Front", "Deer1Back"}, {"Deer2Front", "Deer2Back"}};
            // Front and back legs swing in opposite phase; the left and right leg of a pair share
            // one bone.
            const float sign = leg == 0 ? 1.0f : -1.0f;
            // The pivot is the top of the leg plus the 1.05 of the offset: the front legs of the
            // first deer get -1.8 - 0.5 + 1.05 = -1.25.
            bones.push_back({kNames[d][leg],
                             {0, 1.0f, deer[d] + (leg == 0 ? -0.5f : 0.5f) + 1.05f},
                             {1, 0, 0},
                             {{0, 35 * sign}, {25, -35 * sign}, {50, 35 * sign}}});
        }
    m.SetBone(0);
    // The sleigh with Santa Claus and his sack.
    m.Box({-0.7f, 0.35f, 0.8f}, {0.7f, 1.0f, 3.4f}, kRed);
    m.Box({-0.7f, 1.0f, 2.9f}, {0.7f, 1.75f, 3.5f}, kRed);
    m.Box({-0.7f, 0.6f, 0.45f}, {0.7f, 1.25f, 0.85f}, kRed);
    for (float x : {-0.68f, 0.68f}) {
        m.Box({x - 0.07f, 0.05f, 0.4f}, {x + 0.07f, 0.15f, 3.6f}, kGold);
        m.Box({x - 0.07f, 0.05f, 0.2f}, {x + 0.07f, 0.75f, 0.4f}, kGold);
        m.Box({x - 0.05f, 0.15f, 1.2f}, {x + 0.05f, 0.35f, 1.3f}, kGold);
        m.Box({x - 0.05f, 0.15f, 2.8f}, {x + 0.05f, 0.35f, 2.9f}, kGold);
    }
    m.Ellipsoid({0, 1.45f, 2.3f}, {0.5f, 0.55f, 0.45f}, kRed);
    // Slightly wider than the body it surrounds (0.53 against 0.5) and very flat, so that only a
    // belt shows.
    m.Ellipsoid({0, 1.3f, 2.3f}, {0.53f, 0.12f, 0.48f}, 0x202020);
    m.Ellipsoid({0, 2.15f, 2.2f}, {0.3f, 0.3f, 0.3f}, 0xF0C8A0);
    m.Ellipsoid({0, 1.98f, 1.98f}, {0.27f, 0.3f, 0.15f}, kWhite);
    m.Tube({0, 2.35f, 2.2f}, {0, 2.95f, 2.4f}, 0.29f, 0.05f, kRed);
    m.Ellipsoid({0, 2.95f, 2.4f}, {0.11f, 0.11f, 0.11f}, kWhite, 4, 6);
    m.Ellipsoid({0, 1.55f, 3.05f}, {0.45f, 0.5f, 0.35f}, 0x8B5A2B);
    for (float x : {-0.3f, 0.3f})
        m.Tube({x, 1.0f, 0.5f}, {x * 0.5f, 1.25f, deer[0] + 0.5f}, 0.03f, 0.03f, 0x5A3A1A, 4);
    m.Tube({0, 1.25f, deer[0] - 0.6f}, {0, 1.25f, deer[1] + 0.6f}, 0.03f, 0.03f, 0x5A3A1A, 4);
    // The reindeer, the leader with a red nose.
    for (int d = 0; d < 2; ++d) {
        const float z = deer[d];
        const uint32_t coat = 0x9A6A3C;
        m.SetBone(0);
        m.Ellipsoid({0, 1.15f, z}, {0.32f, 0.34f, 0.75f}, coat);
        m.Tube({0, 1.3f, z - 0.55f}, {0, 1.75f, z - 0.85f}, 0.15f, 0.12f, coat, 8);
        m.Ellipsoid({0, 1.85f, z - 0.95f}, {0.18f, 0.18f, 0.3f}, coat, 6, 10);
        m.Ellipsoid({0, 1.82f, z - 1.27f}, {0.08f, 0.08f, 0.08f}, d == 1 ? 0xFF2020 : 0x202020, 4, 6);
        m.Ellipsoid({0, 1.2f, z + 0.78f}, {0.1f, 0.1f, 0.1f}, kWhite, 4, 6);
        for (float x : {-0.1f, 0.1f}) {
            const V root{x, 2.0f, z - 0.85f}, tip{x * 3.5f, 2.5f, z - 0.75f};
            m.Tube(root, tip, 0.035f, 0.025f, 0xD8C8A0, 4);
            m.Tube(root + (tip - root) * 0.5f, {x * 2.0f, 2.55f, z - 1.0f}, 0.025f, 0.02f, 0xD8C8A0, 4);
        }
        for (int leg = 0; leg < 2; ++leg) {
            // Follows the order in which the bones were added after the sleigh: 1 and 2 for the
            // first deer's front and back legs, 3 and 4 for the second's. The tubes start at the
            // pivot height of 1.0, so they swing from the top.
            m.SetBone(1 + 2 * d + leg);
            const float hz = z + (leg == 0 ? -0.5f : 0.5f);
            for (float x : {-0.15f, 0.15f})
                m.Tube({x, 1.0f, hz}, {x, 0.25f, hz - 0.05f}, 0.07f, 0.05f, coat, 6);
        }
    }
    return SkinnedModel("Santa", m, bones, "Gallop", 100);
}

std::string WhaleText()
{
    AmbientMeshBuilder m;
    // Centres the length on the origin: z from -14 to 18.6 becomes -16.25 to 16.35. The tail's
    // pivot in the list below includes the same shift.
    m.SetOffset({0, 0, -2.25f});
    std::vector<BoneSpec> bones = {
        {"Body", {0, 0, 0}, {1, 0, 0}, {}},
        {"Tail", {0, 0.2f, 8 - 2.25f}, {1, 0, 0}, {{0, 14}, {100, -14}, {200, 14}}},
    };
    const uint32_t back = 0x3A4E6E, belly = 0xB4C2D0;
    m.SetBone(0);
    m.Ellipsoid({0, 0, -2}, {5, 4, 12}, back, 10, 18);
    m.Ellipsoid({0, -1.3f, -3}, {4.3f, 3, 10.5f}, belly, 8, 16);
    for (float x : {-4.1f, 4.1f})
        m.Ellipsoid({x, 0.4f, -9}, {0.5f, 0.5f, 0.5f}, 0x101418, 4, 6);
    m.MirroredPrisms({{-4.5f, -1.5f, -5}, {-9.5f, -1.8f, -1}, {-9, -1.8f, 0.2f}, {-4.5f, -1.5f, -2.6f}},
                     {0, 0.45f, 0}, back);
    m.Prism({{-0.25f, 3.6f, 4}, {-0.25f, 5.2f, 6.5f}, {-0.25f, 4.2f, 7.5f}}, {0.5f, 0, 0}, back);
    // The tail starts at its pivot, z = 8, while the body reaches z = 10, so the two overlap at
    // the joint as the tail swings.
    m.SetBone(1);
    m.Tube({0, 0.2f, 8}, {0, 0.6f, 15}, 3.0f, 1.0f, back, 12);
    m.MirroredPrisms({{0, 0.4f, 14}, {-6.2f, 0.4f, 17.5f}, {-5.2f, 0.4f, 18.6f}, {0, 0.4f, 16.6f}}, {0, 0.5f, 0},
                     back);
    return SkinnedModel("Whale", m, bones, "Swim", 100);
}

// The sparkle: a soft white glow with four rays, its shape in the alpha.
std::vector<uint32_t> StarPixels(int size)
{
    std::vector<uint32_t> px(size_t(size) * size);
    // For an even size the centre falls between pixels, 15.5 for 32. The size must be at least 2,
    // as c is a divisor below.
    const float c = float(size - 1) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = std::fabs(float(x) - c) / c, dy = std::fabs(float(y) - c) / c;
            const float glow = std::exp(-(dx * dx + dy * dy) * 9.0f);
            // Each ray fades quickly across its width and evenly along its length, reaching zero
            // at the picture's edge, so the sparkle has no visible border.
            const float rays = std::max(std::exp(-dx * 14.0f) * (1.0f - dy), std::exp(-dy * 14.0f) * (1.0f - dx));
            const float a = std::min(1.0f, glow + rays);
            px[size_t(y) * size + x] = (uint32_t(a * 255.0f) << 24) | 0x00FFFFFFu;
        }
    return px;
}

std::vector<uint32_t> ShadePixels()
{
    // Rows beyond the palette stay opaque black.
    std::vector<uint32_t> px(size_t(kShadeRows) * kShadeColumns, 0xFF000000u);
    for (size_t row = 0; row < std::size(kShadePalette); ++row)
        for (int c = 0; c < kShadeColumns; ++c) {
            uint32_t out = 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                // Brightness reaches 1.15, so bright channels overflow: 0xF4 gives 280 in the last
                // column. Without the limit of 255 in the next line, the extra bits would run into
                // the neighbouring channel.
                const float v = float((kShadePalette[row] >> (8 * k)) & 0xFF) * ShadeOfColumn(c);
                out |= uint32_t(std::min(255.0f, v)) << (8 * k);
            }
            px[row * kShadeColumns + size_t(c)] = out;
        }
    return px;
}

// The model files by kind; the rotor is the helicopter's second model.
struct ModelFile {
    // Indexes g_AmbientKinds, which holds the file names; `second` picks the secondModel name
    // there.
    int kind;
    bool second;
    std::string (*text)();
    const char* Name() const { return second ? g_AmbientKinds[kind].secondModel : g_AmbientKinds[kind].model; }
};
const ModelFile kModels[] = {
    {AMBIENT_JET, false, JetText},         {AMBIENT_UFO, false, UfoText},
    {AMBIENT_SANTA, false, SantaText},     {AMBIENT_AIRSHIP, false, AirshipText},
    {AMBIENT_HELICOPTER, false, HelicopterText}, {AMBIENT_HELICOPTER, true, RotorText},
    {AMBIENT_SEAGULL, false, SeagullText}, {AMBIENT_WHALE, false, WhaleText},
};

}  // namespace

// The name must match the spelling in g_AmbientKinds exactly, case included. The text is built
// afresh on each call, and an unknown name gives an empty string.
std::string AmbientModelText(const char* modelName)
{
    for (const ModelFile& f : kModels)
        if (std::strcmp(f.Name(), modelName) == 0)
            return f.text();
    return {};
}

// Stops at the first failure and leaves the files written so far; WriteDataTree then drops the
// whole staging folder.
bool WriteAmbientModels(const DataTree& tree)
{
    std::error_code ec;
    for (const ModelFile& f : kModels) {
        if (!WriteModelPair(tree, f.Name(), f.text()))
            return false;
        // The skinned flag has to agree with the builders that pass bones, since only their text
        // names the shade texture.
        if (!g_AmbientKinds[f.kind].skinned)
            continue;
        const std::string name = f.Name();
        // Keeps the model's folder up to and including the last backslash, so "A\B.x" gives
        // "A\shade.tga". A name without a backslash puts the texture in the root.
        const std::filesystem::path texture = tree.Path(name.substr(0, name.rfind('\\') + 1) + kShadeTexture);
        if (!WriteTgaTrueColour(texture.string(), kShadeColumns, kShadeRows, ShadePixels(), 32)) {
            std::fprintf(stderr, "datagen: cannot write %s\n", texture.string().c_str());
            return false;
        }
    }
    std::filesystem::create_directories(tree.Path(AMBIENT_STAR_TEXTURE).parent_path(), ec);
    if (!WriteTgaTrueColour(tree.Path(AMBIENT_STAR_TEXTURE).string(), 32, 32, StarPixels(32), 32)) {
        std::fprintf(stderr, "datagen: cannot write %s\n", tree.Path(AMBIENT_STAR_TEXTURE).string().c_str());
        return false;
    }
    return true;
}
