// Compiles the builder rows (PatternRowText) into constant draw records.
//
// Every row is read and checked at compile time: the notation, the slots, and
// the geometry the row must describe for its corner masks and split (the
// crossings of exactly the edges whose corners differ in class, each
// triangle's polygon made of exactly the base corners and crossings of that
// triangle, the overlay of exactly the class's level points and crossings,
// grid lines exactly on the upper edges' pieces of the band, the outline
// exactly on their pieces of the class region). A row that breaks a rule
// stops the build; RowError names the rule.
//
// Row notation:
//   crossings  "4 7 8", "6 7 (8) 19 20 21" (a slot in parentheses only while
//              the two levels differ)
//   polygons   "list a-b-c[-d-e-f]" (n triangles), "strip a-b-c-d",
//              "fan a-b-c-d-e", "none"
//   lines      "a-b" (one segment), "a-b, c-d" (a line list),
//              "line strip a-b-c", "none"
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mesher/pattern_rows.h"
#include "platform/d3d9/d3d9.h"

namespace mesher {

struct RowError {
    const char* what;
};

// One polygon or line group with its constant 16-bit index list.
struct CompiledDraw {
    uint8_t primitive = 0;  // D3DPT_*; 0 = nothing drawn
    uint8_t count = 0;      // triangles or segments
    uint8_t indexCount = 0;
    WORD indices[8] = {};
};

enum : int { kDrawFirst = 0, kDrawSecond = 1, kDrawOverlay = 2 };

struct CompiledRow {
    uint8_t code = 0;
    uint8_t split = 0;
    uint8_t twoClass = 0;
    uint8_t vertexCount = 0;     // 13 single class, 26 two classes
    // Crossings made on every call, in making order (class A's edges, class
    // B's edges, class B's diagonal), then those made only while the levels
    // differ (class A's diagonal).
    uint8_t alwaysCount = 0;
    uint8_t always[10] = {};
    uint8_t differCount = 0;
    uint8_t differ[2] = {};
    uint32_t moveAlways = 0;     // slots moved before the band (class B's crossings)
    uint32_t moveBand = 0;       // slots the band polygons and their lines use
    uint32_t moveOverlay = 0;    // slots the overlay and its outline use
    CompiledDraw polygon[3];     // first triangle, second triangle, overlay
    CompiledDraw lines[3];       // their grid lines / the outline
};

namespace rowparse {

constexpr void Fail(const char* what)
{
    if (what) throw RowError{what};  // in a constant expression: a build error naming the rule
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t'; }

constexpr bool StartsWith(const char* s, const char* prefix)
{
    for (; *prefix; ++s, ++prefix)
        if (*s != *prefix) return false;
    return true;
}

constexpr int Length(const char* s)
{
    int n = 0;
    while (s[n]) ++n;
    return n;
}

struct Cursor {
    const char* s;
    int i = 0;
    constexpr char Peek() const { return s[i]; }
    constexpr void SkipSpaces()
    {
        while (IsSpace(s[i])) ++i;
    }
    constexpr int Number()
    {
        if (!IsDigit(s[i])) Fail("a slot number was expected");
        int v = 0;
        while (IsDigit(s[i])) {
            v = v * 10 + (s[i] - '0');
            if (v > 255) Fail("slot number out of range");
            ++i;
        }
        return v;
    }
};

// "a-b-c..." into out; returns the count.
constexpr int DashList(Cursor& c, WORD* out, int capacity)
{
    int n = 0;
    for (;;) {
        if (n == capacity) Fail("too many slots in one draw");
        out[n++] = static_cast<WORD>(c.Number());
        if (c.Peek() != '-') break;
        ++c.i;
    }
    return n;
}

constexpr bool IsNone(const char* s)
{
    Cursor c{s};
    c.SkipSpaces();
    if (!StartsWith(s + c.i, "none")) return false;
    c.i += 4;
    c.SkipSpaces();
    return c.Peek() == 0;
}

constexpr CompiledDraw ParsePolygon(const char* s)
{
    CompiledDraw d{};
    if (!s) Fail("missing polygon text");
    if (IsNone(s)) return d;
    Cursor c{s};
    c.SkipSpaces();
    uint8_t prim = 0;
    if (StartsWith(s + c.i, "list ")) {
        prim = D3DPT_TRIANGLELIST;
        c.i += 5;
    } else if (StartsWith(s + c.i, "strip ")) {
        prim = D3DPT_TRIANGLESTRIP;
        c.i += 6;
    } else if (StartsWith(s + c.i, "fan ")) {
        prim = D3DPT_TRIANGLEFAN;
        c.i += 4;
    } else {
        Fail("polygon must be list, strip, fan or none");
    }
    c.SkipSpaces();
    int n = DashList(c, d.indices, 8);
    c.SkipSpaces();
    if (c.Peek() != 0) Fail("unexpected text after a polygon");
    int count = 0;
    if (prim == D3DPT_TRIANGLELIST) {
        if (n % 3 != 0) Fail("a triangle list needs three slots a triangle");
        count = n / 3;
    } else {
        if (n < 3) Fail("a strip or fan needs at least three slots");
        count = n - 2;
    }
    d.primitive = prim;
    d.count = static_cast<uint8_t>(count);
    d.indexCount = static_cast<uint8_t>(n);
    return d;
}

constexpr CompiledDraw ParseLines(const char* s)
{
    CompiledDraw d{};
    if (!s) Fail("missing line text");
    if (IsNone(s)) return d;
    Cursor c{s};
    c.SkipSpaces();
    if (StartsWith(s + c.i, "line strip ")) {
        c.i += 11;
        c.SkipSpaces();
        int n = DashList(c, d.indices, 8);
        c.SkipSpaces();
        if (c.Peek() != 0) Fail("unexpected text after a line strip");
        if (n < 2) Fail("a line strip needs at least two slots");
        d.primitive = D3DPT_LINESTRIP;
        d.count = static_cast<uint8_t>(n - 1);
        d.indexCount = static_cast<uint8_t>(n);
        return d;
    }
    int n = 0;
    for (;;) {
        WORD seg[8] = {};
        int k = DashList(c, seg, 8);
        if (k != 2) Fail("a line list segment joins exactly two slots");
        if (n + 2 > 8) Fail("too many segments in one line list");
        d.indices[n++] = seg[0];
        d.indices[n++] = seg[1];
        c.SkipSpaces();
        if (c.Peek() == 0) break;
        if (c.Peek() != ',') Fail("line list segments are separated by commas");
        ++c.i;
        c.SkipSpaces();
    }
    d.primitive = D3DPT_LINELIST;
    d.count = static_cast<uint8_t>(n / 2);
    d.indexCount = static_cast<uint8_t>(n);
    return d;
}

// Crossing slots as a bit set; parenthesised ones into `differ`.
constexpr void ParseCrossings(const char* s, uint32_t& always, uint32_t& differ)
{
    always = differ = 0;
    if (!s) Fail("missing crossings text");
    if (IsNone(s)) return;
    Cursor c{s};
    for (;;) {
        c.SkipSpaces();
        if (c.Peek() == 0) break;
        bool paren = false;
        if (c.Peek() == '(') {
            paren = true;
            ++c.i;
        }
        int v = c.Number();
        if (paren) {
            if (c.Peek() != ')') Fail("unclosed parenthesis in the crossings");
            ++c.i;
        }
        if (v > 31) Fail("crossing slot out of range");
        uint32_t bit = 1u << v;
        if ((always | differ) & bit) Fail("a crossing slot is listed twice");
        (paren ? differ : always) |= bit;
        if (c.Peek() != 0 && !IsSpace(c.Peek())) Fail("crossing slots are separated by spaces");
    }
}

// ---- geometry of the cell ----

// Corners of crossing run position e (0..3 the edges 0-1, 1-2, 2-3, 3-0,
// 4 the split diagonal), lower-numbered first.
constexpr void EdgeCorners(int e, int split, int& i, int& j)
{
    switch (e) {
    case 0: i = 0; j = 1; break;
    case 1: i = 1; j = 2; break;
    case 2: i = 2; j = 3; break;
    case 3: i = 0; j = 3; break;
    default:
        if (split == 0) { i = 1; j = 3; } else { i = 0; j = 2; }
        break;
    }
}

constexpr bool InMask(unsigned mask, int k) { return (mask >> k) & 1u; }

// Corner k in triangle t (0 first, 1 second) of the split.
constexpr bool TriangleHasCorner(int split, int t, int k)
{
    // 1-3 split: (0, 3, 1) and (1, 3, 2); 0-2 split: (0, 3, 2) and (0, 2, 1).
    constexpr unsigned tri[2][2] = {{0xB, 0xE}, {0xD, 0x7}};
    return InMask(tri[split][t], k);
}

constexpr bool TriangleHasEdge(int split, int t, int e)
{
    if (e == 4) return true;
    int i = 0, j = 0;
    EdgeCorners(e, split, i, j);
    return TriangleHasCorner(split, t, i) && TriangleHasCorner(split, t, j);
}

// Upper edge 3-0 (run position 3) belongs to the first triangle; 0-1
// (position 0) to the first on the 1-3 split, the second on the 0-2 split.
constexpr bool TriangleOwnsUpperEdge(int split, int t, int e)
{
    if (e == 3) return t == 0;
    if (e == 0) return t == (split == 0 ? 0 : 1);
    return false;
}

constexpr uint32_t CrossingsOfMask(unsigned mask, int split, int firstSlot)
{
    uint32_t set = 0;
    for (int e = 0; e < 5; ++e) {
        int i = 0, j = 0;
        EdgeCorners(e, split, i, j);
        if (InMask(mask, i) != InMask(mask, j)) set |= 1u << (firstSlot + e);
    }
    return set;
}

constexpr uint32_t SlotSet(const CompiledDraw& d)
{
    uint32_t set = 0;
    for (int k = 0; k < d.indexCount; ++k) set |= 1u << d.indices[k];
    return set;
}

constexpr bool Distinct(const CompiledDraw& d)
{
    for (int a = 0; a < d.indexCount; ++a)
        for (int b = a + 1; b < d.indexCount; ++b)
            if (d.indices[a] == d.indices[b]) return false;
    return true;
}

// Segments of a line draw as sorted pairs packed into 16-bit keys.
struct SegmentSet {
    int n = 0;
    uint16_t key[8] = {};
    constexpr void Add(int a, int b)
    {
        if (a > b) { int t = a; a = b; b = t; }
        key[n++] = static_cast<uint16_t>(a * 256 + b);
    }
    constexpr bool Has(uint16_t k) const
    {
        for (int i = 0; i < n; ++i)
            if (key[i] == k) return true;
        return false;
    }
    constexpr bool SameAs(const SegmentSet& o) const
    {
        if (n != o.n) return false;
        for (int i = 0; i < n; ++i)
            if (!o.Has(key[i])) return false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (key[i] == key[j]) return false;
        return true;
    }
};

constexpr SegmentSet SegmentsOf(const CompiledDraw& d)
{
    SegmentSet s;
    if (d.primitive == D3DPT_LINELIST)
        for (int k = 0; k + 1 < d.indexCount; k += 2) s.Add(d.indices[k], d.indices[k + 1]);
    else if (d.primitive == D3DPT_LINESTRIP)
        for (int k = 0; k + 1 < d.indexCount; ++k) s.Add(d.indices[k], d.indices[k + 1]);
    return s;
}

// Slots lying on run position e of the band (base corners of the edge and
// the crossings made on it) or of the class B region at its level.
struct Layout {
    bool twoClass;
    unsigned maskA, maskB;  // single class: the class in maskA
    int split;
    uint32_t crossings;     // all crossing slots made (either kind)
    constexpr unsigned ClassMask() const { return maskA | maskB; }
    constexpr bool IsBase(int k) const { return !InMask(ClassMask(), k); }
    // Region class: the class drawn as overlay.
    constexpr unsigned OverlayMask() const { return twoClass ? maskB : maskA; }
    constexpr int OverlayCrossingFirst() const { return twoClass ? 17 : 4; }
    constexpr int OverlayLevelFirst() const { return twoClass ? 22 : 9; }

    constexpr uint32_t BandSlotsOnEdge(int e) const
    {
        int i = 0, j = 0;
        EdgeCorners(e, split, i, j);
        uint32_t set = 0;
        if (e < 4) {
            if (IsBase(i)) set |= 1u << i;
            if (IsBase(j)) set |= 1u << j;
        }
        for (int first : {4, 17})
            if (crossings & (1u << (first + e))) set |= 1u << (first + e);
        return set;
    }
    constexpr uint32_t BandSlotsOfTriangle(int t) const
    {
        uint32_t set = 0;
        for (int k = 0; k < 4; ++k)
            if (TriangleHasCorner(split, t, k) && IsBase(k)) set |= 1u << k;
        for (int e = 0; e < 5; ++e)
            if (TriangleHasEdge(split, t, e)) set |= BandSlotsOnEdge(e) & ~0xFu;
        return set;
    }
    constexpr uint32_t OverlaySlotsOnEdge(int e) const
    {
        int i = 0, j = 0;
        EdgeCorners(e, split, i, j);
        uint32_t set = 0;
        unsigned m = OverlayMask();
        if (InMask(m, i)) set |= 1u << (OverlayLevelFirst() + i);
        if (InMask(m, j)) set |= 1u << (OverlayLevelFirst() + j);
        int slot = OverlayCrossingFirst() + e;
        if (crossings & (1u << slot)) set |= 1u << slot;
        return set;
    }
    constexpr uint32_t OverlaySlots() const
    {
        uint32_t set = 0;
        for (int e = 0; e < 5; ++e) set |= OverlaySlotsOnEdge(e);
        return set;
    }
};

constexpr int PopCount(uint32_t v)
{
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

constexpr void AddSegmentsOfEdge(SegmentSet& s, uint32_t slots)
{
    if (slots == 0) return;
    if (PopCount(slots) != 2) Fail("internal: an edge piece has other than two ends");
    int a = -1, b = -1;
    for (int k = 0; k < 32; ++k)
        if (slots & (1u << k)) (a < 0 ? a : b) = k;
    s.Add(a, b);
}

constexpr void CheckPolygon(const CompiledDraw& d, uint32_t expected, const char* missingWhat,
                            const char* wrongWhat)
{
    if (expected == 0) {
        if (d.primitive != 0) Fail(missingWhat);
        return;
    }
    if (d.primitive == 0) Fail(wrongWhat);
    if (!Distinct(d)) Fail("a polygon lists a slot twice");
    if (SlotSet(d) != expected) Fail(wrongWhat);
}

}  // namespace rowparse

// Reads and checks one row. Throws RowError on a malformed or inconsistent
// row (a compile error where the row is compiled in a constant expression).
constexpr CompiledRow CompileRow(const PatternRowText& t, bool twoClass)
{
    using namespace rowparse;
    CompiledRow r{};
    if (t.split != 0 && t.split != 1) Fail("split must be 0 (1-3) or 1 (0-2)");
    unsigned maskA = 0, maskB = 0;
    if (twoClass) {
        maskA = (t.code >> 4) & 0xF;
        maskB = t.code & 0xF;
        if (t.code > 0xFF || maskA == 0 || maskB == 0 || (maskA & maskB))
            Fail("two-class code must be two disjoint non-empty masks");
    } else {
        if (t.code < 1 || t.code > 0xF) Fail("single-class mask must be 0x1..0xF");
        maskA = t.code;
    }
    r.code = static_cast<uint8_t>(t.code);
    r.split = static_cast<uint8_t>(t.split);
    r.twoClass = twoClass ? 1 : 0;
    r.vertexCount = twoClass ? 26 : 13;

    uint32_t always = 0, differ = 0;
    ParseCrossings(t.crossings, always, differ);
    uint32_t expectA = CrossingsOfMask(maskA, t.split, 4);
    uint32_t expectB = twoClass ? CrossingsOfMask(maskB, t.split, 17) : 0;
    if ((always | differ) != (expectA | expectB))
        Fail("crossings must be those of the edges whose corners differ in class");
    if (twoClass) {
        if (differ != (expectA & (1u << 8))) Fail("class A's diagonal crossing (8) is made only while the levels differ: write it as (8)");
    } else if (differ) {
        Fail("a single-class row has no crossing in parentheses");
    }
    // Making order: A's edges, B's edges, B's diagonal; then A's diagonal.
    for (int slot : {4, 5, 6, 7, 8, 17, 18, 19, 20, 21})
        if (always & (1u << slot)) r.always[r.alwaysCount++] = static_cast<uint8_t>(slot);
    if (differ) r.differ[r.differCount++] = 8;

    r.polygon[kDrawFirst] = ParsePolygon(t.first);
    r.lines[kDrawFirst] = ParseLines(t.firstLines);
    r.polygon[kDrawSecond] = ParsePolygon(t.second);
    r.lines[kDrawSecond] = ParseLines(t.secondLines);
    r.polygon[kDrawOverlay] = ParsePolygon(t.overlay);
    r.lines[kDrawOverlay] = ParseLines(t.outline);

    for (int k = 0; k < 3; ++k)
        for (const CompiledDraw* d : {&r.polygon[k], &r.lines[k]})
            for (int i = 0; i < d->indexCount; ++i)
                if (d->indices[i] >= r.vertexCount) Fail("slot beyond the vertices of the family");

    Layout lay{twoClass, maskA, maskB, t.split, always | differ};
    if (!twoClass) lay.maskB = 0;

    // Band polygons: exactly the base corners and crossings of each triangle.
    CheckPolygon(r.polygon[kDrawFirst], lay.BandSlotsOfTriangle(0),
                 "first triangle holds no band but the row draws one",
                 "first triangle's polygon must be its base corners and crossings");
    CheckPolygon(r.polygon[kDrawSecond], lay.BandSlotsOfTriangle(1),
                 "second triangle holds no band but the row draws one",
                 "second triangle's polygon must be its base corners and crossings");
    // Overlay: exactly the class's level points and crossings.
    CheckPolygon(r.polygon[kDrawOverlay], lay.OverlaySlots(), "the overlay is missing",
                 "overlay must be the class's level points and crossings");

    // Grid lines: the band's pieces of the upper edges the triangle owns.
    for (int tri = 0; tri < 2; ++tri) {
        SegmentSet expected;
        if (r.polygon[tri].primitive != 0)
            for (int e : {3, 0})
                if (TriangleOwnsUpperEdge(t.split, tri, e)) AddSegmentsOfEdge(expected, lay.BandSlotsOnEdge(e));
        if (!SegmentsOf(r.lines[tri]).SameAs(expected))
            Fail(tri == 0 ? "first triangle's grid lines must be the band's pieces of its upper edges"
                          : "second triangle's grid lines must be the band's pieces of its upper edges");
    }
    {
        SegmentSet expected;
        for (int e : {3, 0}) AddSegmentsOfEdge(expected, lay.OverlaySlotsOnEdge(e));
        if (!SegmentsOf(r.lines[kDrawOverlay]).SameAs(expected))
            Fail("outline must be the class region's pieces of the upper edges");
    }

    // Slots to move to the screen, each once: class B's crossings first
    // (two classes), then what the band uses, then what the overlay uses.
    if (twoClass) r.moveAlways = always & (0x1Fu << 17);
    for (int tri = 0; tri < 2; ++tri) r.moveBand |= SlotSet(r.polygon[tri]) | SlotSet(r.lines[tri]);
    r.moveBand &= ~r.moveAlways;
    r.moveOverlay = (SlotSet(r.polygon[kDrawOverlay]) | SlotSet(r.lines[kDrawOverlay])) & ~r.moveAlways;
    if (twoClass && (r.moveOverlay & r.moveBand)) Fail("internal: the overlay shares slots with the band");
    r.moveOverlay &= ~r.moveBand;
    return r;
}

template <std::size_t N>
constexpr std::array<CompiledRow, N> CompileRows(const PatternRowText (&rows)[N], bool twoClass)
{
    std::array<CompiledRow, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = CompileRow(rows[i], twoClass);
        for (std::size_t j = 0; j < i; ++j)
            if (out[j].code == out[i].code && out[j].split == out[i].split)
                rowparse::Fail("a code and split is given twice");
    }
    return out;
}

}  // namespace mesher
