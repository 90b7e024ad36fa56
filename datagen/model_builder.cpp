/*
 * Turns the polygons that a ModelBuilder has collected into the text of an X file, and supplies
 * the normals and shade factors that its Face method uses while collecting. Face calls
 * NewellNormal and ShadeOf first, so by the time Text runs each face holds its final winding, unit
 * normal and material index. Text only reads that state and can be called again with another
 * scale. The sections it writes must agree with one another: counts come before lists, and the
 * face order is the same in all of them.
 */
#include "datagen/model_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datagen/train_types.h"

// A vector of length zero comes back as straight up, so a polygon without area still gets a usable
// normal instead of a division by zero.
V3 Normalised(V3 a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? a * (1.0f / l) : V3{0, 1, 0};
}

// The unit normal of a planar polygon by Newell's method (along the cross
// product of its first edges for a convex one).
V3 NewellNormal(const std::vector<V3>& pts)
{
    V3 n{0, 0, 0};
    for (size_t i = 0; i < pts.size(); ++i) {
        const V3 a = pts[i], b = pts[(i + 1) % pts.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return Normalised(n);
}

// Shading baked into the colours: the lit part of the picture has only the
// time-of-day ambient light, so roof, sides and ends are told apart here.
float ShadeOf(V3 n)
{
    if (n.y > 0.75f)
        return 1.0f;
    if (n.y > 0.25f)
        return 0.93f;
    if (n.y < -0.5f)
        return 0.45f;
    return std::fabs(n.x) >= std::fabs(n.z) ? 0.84f : 0.7f;
}

std::string Num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", static_cast<double>(v));
    return b;
}

std::string ModelBuilder::Text(const char* frame, float crossScale) const
{
    size_t nv = 0;
    for (const Poly& f : m_Faces)
        nv += f.p.size();
    std::string s = "xof 0303txt 0032\nFrame ";
    s += frame;
    s += " {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n";
    s += " Mesh {\n  " + std::to_string(nv) + ";\n";
    size_t written = 0;
    for (const Poly& f : m_Faces)
        for (const V3& p : f.p)
            s += "  " + Num(p.x * crossScale) + ";" + Num(p.y * crossScale) + ";" + Num(p.z) +
                 (++written == nv ? ";;\n" : ";,\n");
    s += "  " + std::to_string(m_Faces.size()) + ";\n";
    // Vertices are not shared between faces, so the indices simply count on: a quad and then a
    // triangle use 0 to 3 and 4 to 6.
    size_t base = 0;
    for (size_t i = 0; i < m_Faces.size(); ++i) {
        const size_t n = m_Faces[i].p.size();
        s += "  " + std::to_string(n) + ";";
        for (size_t k = 0; k < n; ++k)
            s += std::to_string(base + k) + (k + 1 < n ? "," : "");
        s += i + 1 == m_Faces.size() ? ";;\n" : ";,\n";
        base += n;
    }
    s += "  MeshNormals {\n   " + std::to_string(m_Faces.size()) + ";\n";
    for (size_t i = 0; i < m_Faces.size(); ++i) {
        // A surface stretched by crossScale in x and y needs its normal divided by it there: at
        // scale 2, (0.6, 0, 0.8) becomes (0.3, 0, 0.8), about (0.351, 0, 0.936) once normalised.
        // The scale must not be zero.
        const V3 n = Normalised({m_Faces[i].n.x / crossScale, m_Faces[i].n.y / crossScale, m_Faces[i].n.z});
        s += "   " + Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + (i + 1 == m_Faces.size() ? ";;\n" : ";,\n");
    }
    s += "   " + std::to_string(m_Faces.size()) + ";\n";
    for (size_t i = 0; i < m_Faces.size(); ++i) {
        const size_t n = m_Faces[i].p.size();
        s += "   " + std::to_string(n) + ";";
        for (size_t k = 0; k < n; ++k)
            s += std::to_string(i) + (k + 1 < n ? "," : "");
        s += i + 1 == m_Faces.size() ? ";;\n" : ";,\n";
    }
    s += "  }\n  MeshTextureCoords {\n   " + std::to_string(nv) + ";\n";
    // One entry for each corner of a quad. Face cuts larger polygons into triangles, so k stays
    // below 4.
    static const float kUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    written = 0;
    for (const Poly& f : m_Faces)
        for (size_t k = 0; k < f.p.size(); ++k)
            s += "   " + Num(kUv[k][0]) + ";" + Num(kUv[k][1]) + (++written == nv ? ";;\n" : ";,\n");
    s += "  }\n  MeshMaterialList {\n   " + std::to_string(m_Materials.size()) + ";\n   " +
         std::to_string(m_Faces.size()) + ";\n";
    for (size_t i = 0; i < m_Faces.size(); ++i)
        s += "   " + std::to_string(m_Faces[i].mat) + (i + 1 == m_Faces.size() ? ";;\n" : ",\n");
    for (const Material& m : m_Materials) {
        auto ch = [&](int shift) { return Num(static_cast<float>((m.colour >> shift) & 0xFF) / 255.0f); };
        s += "   Material {\n    " + ch(16) + ";" + ch(8) + ";" + ch(0) + ";1.0000;;\n    0.0000;\n";
        s += "    0.0000;0.0000;0.0000;;\n    0.0000;0.0000;0.0000;;\n";
        if (!m.texture.empty())
            s += "    TextureFilename {\n     \"" + m.texture + "\";\n    }\n";
        s += "   }\n";
    }
    s += "  }\n }\n}\n";
    return s;
}
