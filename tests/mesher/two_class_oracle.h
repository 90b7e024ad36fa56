// Two-class cells as their corner masks and split describe them, and their
// measured slot positions: what the tests of the two-class rows and of the
// mesher that runs them derive on their own, without the mesher.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mesher/pattern_rows.h"
#include "mesher/two_class_rows_full.h"
#include "mesher/two_class_rows_mixed.h"
#include "row_text.h"

namespace twoclass {

using mesher::PatternRowText;

// ---------------------------------------------------------------------------
// The cell as the masks and the split describe it.

constexpr int kSideCorners[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};  // sides 0..3: cell edges
constexpr int kSideDiagonal = 4;
constexpr int kSlotCrossA = 4;
constexpr int kSlotCrossB = 17;
constexpr int kSlotLevelB = 22;
constexpr int kUpperEdges[2] = {3, 0};  // sides 3-0 and 0-1

struct Cell {
    unsigned maskA = 0;
    unsigned maskB = 0;
    int split = 0;  // 0: along 1-3, 1: along 0-2

    bool InA(int k) const { return (maskA >> k) & 1u; }
    bool InB(int k) const { return (maskB >> k) & 1u; }
    bool IsBase(int k) const { return !InA(k) && !InB(k); }

    std::array<int, 2> Side(int side) const {
        if (side < 4) return {kSideCorners[side][0], kSideCorners[side][1]};
        return split == 0 ? std::array<int, 2>{1, 3} : std::array<int, 2>{0, 2};
    }
    int SideOf(int i, int j) const {
        for (int s = 0; s < 5; ++s) {
            const auto c = Side(s);
            if ((c[0] == i && c[1] == j) || (c[0] == j && c[1] == i)) return s;
        }
        return -1;
    }
    // Corners of the first (t = 0) or second (t = 1) triangle, increasing.
    std::array<int, 3> Triangle(int t) const {
        if (split == 0) return t == 0 ? std::array<int, 3>{0, 1, 3} : std::array<int, 3>{1, 2, 3};
        return t == 0 ? std::array<int, 3>{0, 2, 3} : std::array<int, 3>{0, 1, 2};
    }
    // Triangle that owns an upper edge's grid segment.
    int OwnerOfUpperEdge(int side) const { return side == 3 ? 0 : (split == 0 ? 0 : 1); }

    bool CrossA(int side) const {
        const auto c = Side(side);
        return InA(c[0]) != InA(c[1]);
    }
    bool CrossB(int side) const {
        const auto c = Side(side);
        return InB(c[0]) != InB(c[1]);
    }

    // Slots bounding the base band inside triangle t: the walk over its
    // corners, a base corner giving itself and a side whose corners differ
    // in a class giving that class's crossing.
    std::set<int> BandSlots(int t) const {
        std::set<int> out;
        const auto tri = Triangle(t);
        for (int e = 0; e < 3; ++e) {
            const int u = tri[e], v = tri[(e + 1) % 3];
            if (IsBase(u)) out.insert(u);
            const int side = SideOf(u, v);
            if (CrossA(side)) out.insert(kSlotCrossA + side);
            if (CrossB(side)) out.insert(kSlotCrossB + side);
        }
        // A triangle wholly inside one class holds no band.
        const bool allA = InA(tri[0]) && InA(tri[1]) && InA(tri[2]);
        const bool allB = InB(tri[0]) && InB(tri[1]) && InB(tri[2]);
        if (allA || allB) out.clear();
        return out;
    }

    // Slots of class B's region at its level: level points of the B corners
    // and class B's crossings, over both triangles.
    std::set<int> OverlaySlots() const {
        std::set<int> out;
        for (int t = 0; t < 2; ++t) {
            const auto tri = Triangle(t);
            for (int e = 0; e < 3; ++e) {
                const int u = tri[e], v = tri[(e + 1) % 3];
                if (InB(u)) out.insert(kSlotLevelB + u);
                const int side = SideOf(u, v);
                if (CrossB(side)) out.insert(kSlotCrossB + side);
            }
        }
        return out;
    }

    // The end of the base band's piece of a side at corner k.
    int BandEnd(int side, int k) const {
        if (InA(k)) return kSlotCrossA + side;
        if (InB(k)) return kSlotCrossB + side;
        return k;
    }
    // The base band's piece of an upper edge as an unordered pair, or {-1,-1}.
    std::pair<int, int> BandPiece(int side) const {
        const auto c = Side(side);
        if ((InA(c[0]) && InA(c[1])) || (InB(c[0]) && InB(c[1]))) return {-1, -1};
        return std::minmax(BandEnd(side, c[0]), BandEnd(side, c[1]));
    }
    // Class B's piece of an upper edge at its level, or {-1,-1}.
    std::pair<int, int> OutlinePiece(int side) const {
        const auto c = Side(side);
        if (InB(c[0]) && InB(c[1])) return std::minmax(kSlotLevelB + c[0], kSlotLevelB + c[1]);
        if (InB(c[0])) return std::minmax(kSlotLevelB + c[0], kSlotCrossB + side);
        if (InB(c[1])) return std::minmax(kSlotLevelB + c[1], kSlotCrossB + side);
        return {-1, -1};
    }

    // The lone class B corner at an end of the split diagonal, or -1: its
    // overlay may be drawn across the line of its two edge crossings.
    int LoneBCornerOnDiagonal() const {
        if (__builtin_popcount(maskB) != 1) return -1;
        const int k = __builtin_ctz(maskB);
        const auto d = Side(kSideDiagonal);
        return (d[0] == k || d[1] == k) ? k : -1;
    }
};

// ---------------------------------------------------------------------------
// Rows under test.

struct RowRef {
    const PatternRowText* row;
    const char* table;
};

inline std::vector<RowRef> AllRows() {
    std::vector<RowRef> rows;
    for (const auto& r : mesher::kTwoClassRowsMixed) rows.push_back({&r, "mixed"});
    for (const auto& r : mesher::kTwoClassRowsFull) rows.push_back({&r, "full"});
    return rows;
}

inline std::string RowName(const PatternRowText& r) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "code 0x%02X split %s", r.code, r.split == 0 ? "1-3" : "0-2");
    return buf;
}

inline std::string SlotList(const std::set<int>& s) {
    std::string out;
    for (int v : s) out += (out.empty() ? "" : " ") + std::to_string(v);
    return "{" + out + "}";
}

struct ParsedRow {
    rowtext::Crossings crossings;
    rowtext::Polygon part[2];
    rowtext::Lines partLines[2];
    rowtext::Polygon overlay;
    rowtext::Lines outline;
};

inline bool Parse(const PatternRowText& r, ParsedRow* p, std::vector<std::string>* errors) {
    std::string e;
    bool ok = rowtext::ParseCrossings(r.crossings, &p->crossings, &e);
    ok = ok && rowtext::ParsePolygon(r.first, &p->part[0], &e);
    ok = ok && rowtext::ParseLines(r.firstLines, &p->partLines[0], &e);
    ok = ok && rowtext::ParsePolygon(r.second, &p->part[1], &e);
    ok = ok && rowtext::ParseLines(r.secondLines, &p->partLines[1], &e);
    ok = ok && rowtext::ParsePolygon(r.overlay, &p->overlay, &e);
    ok = ok && rowtext::ParseLines(r.outline, &p->outline, &e);
    if (!ok) errors->push_back("unreadable: " + e);
    return ok;
}

inline Cell CellOf(const PatternRowText& r) { return Cell{r.code >> 4, r.code & 0xFu, r.split}; }

// ---------------------------------------------------------------------------
// Measuring the polygons on real cells.

struct Vec {
    double x, y;
};
constexpr Vec kCornerOffset[4] = {{25, 0}, {63, 19}, {38, 44}, {0, 25}};

inline double Cross(Vec a, Vec b, Vec c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

inline bool Intersect(Vec p0, Vec p1, Vec q0, Vec q1, Vec* out) {
    const Vec d{p1.x - p0.x, p1.y - p0.y}, e{q1.x - q0.x, q1.y - q0.y};
    const double den = d.x * e.y - d.y * e.x;
    if (den == 0) return false;
    const double t = ((q0.x - p0.x) * e.y - (q0.y - p0.y) * e.x) / den;
    *out = {p0.x + t * d.x, p0.y + t * d.y};
    return true;
}

// Unzoomed cell-local slot positions for given corner heights and levels.
struct Geometry {
    int raise[4];  // floor(33 h / 4)
    int levelA, levelB;
    Vec slot[26];
    bool made[26] = {};

    Geometry(const Cell& cell, const int heights[4], int la, int lb) : levelA(la), levelB(lb) {
        for (int k = 0; k < 4; ++k) {
            raise[k] = 33 * heights[k] / 4;
            slot[k] = {kCornerOffset[k].x, kCornerOffset[k].y - raise[k]};
            made[k] = true;
            slot[kSlotLevelB + k] = {kCornerOffset[k].x, kCornerOffset[k].y - 33.0 * lb};
            made[kSlotLevelB + k] = cell.InB(k);
        }
        for (int side = 0; side < 5; ++side) {
            const auto c = cell.Side(side);
            for (int cls = 0; cls < 2; ++cls) {
                if (!(cls == 0 ? cell.CrossA(side) : cell.CrossB(side))) continue;
                const double lift = 33.0 * (cls == 0 ? la : lb);
                const Vec l0{kCornerOffset[c[0]].x, kCornerOffset[c[0]].y - lift};
                const Vec l1{kCornerOffset[c[1]].x, kCornerOffset[c[1]].y - lift};
                const int s = (cls == 0 ? kSlotCrossA : kSlotCrossB) + side;
                made[s] = Intersect(slot[c[0]], slot[c[1]], l0, l1, &slot[s]);
            }
        }
    }
};

struct Sampler {
    std::mt19937 rng;
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    explicit Sampler(unsigned seed) : rng(seed) {}
    std::array<double, 3> Barycentric() {
        double u = unit(rng), v = unit(rng);
        if (u + v > 1) u = 1 - u, v = 1 - v;
        return {1 - u - v, u, v};
    }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
};

// Random corner heights that put each corner in its class for random levels
// (class A below level A, class B at or above level B, the rest between).
inline void RandomCell(const Cell& cell, Sampler& s, int heights[4], int* la, int* lb) {
    *la = s.Int(1, 11);
    *lb = s.Int(*la + 1, 12);
    for (int k = 0; k < 4; ++k) {
        if (cell.InA(k))
            heights[k] = s.Int(0, 4 * *la - 1);
        else if (cell.InB(k))
            heights[k] = s.Int(4 * *lb, 48);
        else
            heights[k] = s.Int(4 * *la, 4 * *lb - 1);
    }
}

inline std::string DescribeCell(const int h[4], int la, int lb) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "heights %d %d %d %d, level A %d, level B %d", h[0], h[1], h[2], h[3], la, lb);
    return buf;
}

}  // namespace twoclass
