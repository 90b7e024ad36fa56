// A builder of static models from convex polygons, with the shading baked
// into each face's colour (the lit part of a model picture has only the
// time-of-day ambient light, so roofs, sides and ends are told apart by
// their colours), written as a text X file. Model space is left-handed: x
// across, y up, z along.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/train_types.h"

struct V3 {
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }
V3 Normalised(V3 a);
// The unit normal of a planar polygon by Newell's method.
V3 NewellNormal(const std::vector<V3>& pts);

struct V2 {
    float x, y;
};

// The shade factor of a face by its normal.
float ShadeOf(V3 n);
// A number as the model text writes it.
std::string Num(float v);

class ModelBuilder {
public:
    // A polygon (convex, planar) turned so that its front faces away from
    // `inside`; `colour` shaded by the face's direction unless `flat`.
    void Face(std::vector<V3> pts, uint32_t colour, V3 inside, const char* texture = nullptr, bool flat = false)
    {
        V3 n = NewellNormal(pts);
        V3 centre{0, 0, 0};
        for (const V3& p : pts)
            centre = centre + p * (1.0f / static_cast<float>(pts.size()));
        // Front faces run clockwise seen from outside in this left-handed
        // space: their Newell normal points outwards.
        if (Dot(n, centre - inside) < 0.0f) {
            std::reverse(pts.begin(), pts.end());
            n = n * -1.0f;
        }
        const uint32_t c = flat ? colour : ScaleColour(colour, ShadeOf(n));
        const int mat = MaterialIndex(c, texture ? texture : "");
        // Quads and triangles as they are, larger polygons as a fan.
        if (pts.size() <= 4) {
            m_Faces.push_back({pts, n, mat});
        } else {
            for (size_t i = 1; i + 1 < pts.size(); ++i)
                m_Faces.push_back({{pts[0], pts[i], pts[i + 1]}, n, mat});
        }
    }

    void Box(V3 lo, V3 hi, uint32_t side, uint32_t top = 0)
    {
        const V3 in = (lo + hi) * 0.5f;
        const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, side, in);
        Face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, side, in);
        Face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, side, in);
        Face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, side, in);
        Face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, top ? top : side, in);
        Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, side, in);
    }

    // A thin bar of square section `t` from a to b.
    void Beam(V3 a, V3 b, float t, uint32_t colour)
    {
        const V3 d = Normalised(b - a);
        const V3 side = Normalised(std::fabs(d.y) < 0.9f ? V3{d.z, 0, -d.x} : V3{1, 0, 0});
        const V3 up = Normalised(V3{d.y * side.z - d.z * side.y, d.z * side.x - d.x * side.z,
                                    d.x * side.y - d.y * side.x});
        const V3 s = side * (t * 0.5f), u = up * (t * 0.5f);
        const V3 c[4] = {s + u, s - u, s * -1.0f - u, s * -1.0f + u};
        const V3 in = (a + b) * 0.5f;
        for (int i = 0; i < 4; ++i)
            Face({a + c[i], a + c[(i + 1) % 4], b + c[(i + 1) % 4], b + c[i]}, colour, in);
        Face({a + c[0], a + c[1], a + c[2], a + c[3]}, colour, in);
        Face({b + c[0], b + c[1], b + c[2], b + c[3]}, colour, in);
    }

    // A flat panel (window, lens, glow) over the quad c00 c10 c11 c01,
    // lifted by `lift` from the surface behind it.
    void Panel(V3 c00, V3 c10, V3 c11, V3 c01, V3 behind, float lift, const char* texture, uint32_t colour)
    {
        V3 n = NewellNormal({c00, c10, c11, c01});
        const V3 centre = (c00 + c11) * 0.5f;
        if (Dot(n, centre - behind) < 0.0f)
            n = n * -1.0f;
        const V3 off = n * lift;
        Face({c00 + off, c10 + off, c11 + off, c01 + off}, colour, centre - n, texture, true);
    }

    // The model as a text X file under one frame; x and y (width and
    // height) are scaled by `crossScale` against z (length).
    std::string Text(const char* frame, float crossScale = 1.0f) const;

private:
    struct Poly {
        std::vector<V3> p;
        V3 n;
        int mat;
    };
    struct Material {
        uint32_t colour;
        std::string texture;
    };

    int MaterialIndex(uint32_t colour, const std::string& texture)
    {
        for (size_t i = 0; i < m_Materials.size(); ++i)
            if (m_Materials[i].colour == colour && m_Materials[i].texture == texture)
                return static_cast<int>(i);
        m_Materials.push_back({colour, texture});
        return static_cast<int>(m_Materials.size() - 1);
    }

    std::vector<Poly> m_Faces;
    std::vector<Material> m_Materials;
};
