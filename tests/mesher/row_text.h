// A reader of the builder rows' text, written for the tests on its own so that
// they check the rows (and whatever interprets them) against an independent
// reading: "strip 7-20-8-21", "fan 8-5-18-19-3", "list 20-25-19", "none";
// "20-7", "7-20, 17-4", "line strip 20-22-17"; crossings "6 7 (8) 19 20 21".
#pragma once

#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace rowtext {

// Turns three short text notations into slot lists, and expands polygons into triangles and lines
// into segments. The Parse functions take a C string, reset their output, and on the first
// malformed part return false with a message in *error, which is left untouched on success.
// Polygons and lines both read their numbers through detail::ParseChain, while crossings are
// scanned separately because of their parentheses. Use a result only after true: a failed parse
// can leave a kind and some slots behind.
enum class PolygonKind { None, List, Strip, Fan };
enum class LineKind { None, List, Strip };

struct Polygon {
    PolygonKind kind = PolygonKind::None;
    std::vector<int> slots;

    // The triangles the primitive gives, in draw order.
    std::vector<std::array<int, 3>> Triangles() const {
        std::vector<std::array<int, 3>> out;
        const size_t n = slots.size();
        switch (kind) {
        case PolygonKind::None:
            break;
        case PolygonKind::List:
            // Leftover slots that don't fill a triple are dropped here; ParsePolygon refuses such
            // a list beforehand.
            for (size_t i = 0; i + 2 < n; i += 3) out.push_back({slots[i], slots[i + 1], slots[i + 2]});
            break;
        case PolygonKind::Strip:
            // 7-20-8-21 gives (7,20,8) and (20,8,21). The order of odd triangles is not swapped,
            // so winding can't be read from the result.
            for (size_t i = 0; i + 2 < n; ++i) out.push_back({slots[i], slots[i + 1], slots[i + 2]});
            break;
        case PolygonKind::Fan:
            // 8-5-18-19-3 gives (8,5,18), (8,18,19) and (8,19,3).
            for (size_t i = 1; i + 1 < n; ++i) out.push_back({slots[0], slots[i], slots[i + 1]});
            break;
        }
        return out;
    }
};

struct Lines {
    LineKind kind = LineKind::None;
    std::vector<int> slots;

    // A list is stored flat, so "7-20, 17-4" holds 7,20,17,4 and is read in steps of two, while
    // strip 20-22-17 shares its middle slot: (20,22), (22,17). None yields an empty result.
    std::vector<std::pair<int, int>> Segments() const {
        std::vector<std::pair<int, int>> out;
        if (kind == LineKind::List) {
            for (size_t i = 0; i + 1 < slots.size(); i += 2) out.emplace_back(slots[i], slots[i + 1]);
        } else if (kind == LineKind::Strip) {
            for (size_t i = 0; i + 1 < slots.size(); ++i) out.emplace_back(slots[i], slots[i + 1]);
        }
        return out;
    }
};

// "6 7 (8) 19" fills always with 6,7,19 and levelsDiffer with 8; the order between the two groups
// is not kept.
struct Crossings {
    std::vector<int> always;       // made on every call on the split
    std::vector<int> levelsDiffer; // written in parentheses
};

namespace detail {

// Writes *rest only on a match; a string shorter than the prefix simply compares unequal.
inline bool StartsWith(const std::string& s, const char* prefix, std::string* rest) {
    const std::string p(prefix);
    if (s.compare(0, p.size(), p) != 0) return false;
    *rest = s.substr(p.size());
    return true;
}

// "a-b-c" -> slots; fails on anything else (empty parts, stray characters,
// slots outside the 26-vertex array).
inline bool ParseChain(const std::string& s, std::vector<int>* out, std::string* error) {
    out->clear();
    size_t i = 0;
    while (true) {
        // Runs at the start of every part, so it catches an empty string, a leading or doubled
        // dash, and a trailing dash that leaves i at the end. The cast is needed because isdigit
        // is undefined for negative char values.
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) {
            *error = "expected a slot number in \"" + s + "\"";
            return false;
        }
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            v = v * 10 + (s[i] - '0');
            // Checked after each digit, so v can't pass 259 and a long run of digits can't
            // overflow it.
            if (v > 25) {
                *error = "slot out of range in \"" + s + "\"";
                return false;
            }
            ++i;
        }
        out->push_back(v);
        if (i == s.size()) return true;
        if (s[i] != '-') {
            *error = "unexpected character in \"" + s + "\"";
            return false;
        }
        ++i;
    }
}

}  // namespace detail

// Null text is read as empty and refused as an unknown form; only the word "none" gives an empty
// polygon.
inline bool ParsePolygon(const char* text, Polygon* out, std::string* error) {
    *out = Polygon{};
    const std::string s(text ? text : "");
    if (s == "none") return true;
    std::string rest;
    if (detail::StartsWith(s, "strip ", &rest)) {
        out->kind = PolygonKind::Strip;
    } else if (detail::StartsWith(s, "fan ", &rest)) {
        out->kind = PolygonKind::Fan;
    } else if (detail::StartsWith(s, "list ", &rest)) {
        out->kind = PolygonKind::List;
    } else {
        *error = "unknown polygon form \"" + s + "\"";
        return false;
    }
    if (!detail::ParseChain(rest, &out->slots, error)) return false;
    // Strips and fans need three slots for their first triangle; a list also needs whole triples.
    if (out->slots.size() < 3 || (out->kind == PolygonKind::List && out->slots.size() % 3 != 0)) {
        *error = "wrong slot count in \"" + s + "\"";
        return false;
    }
    return true;
}

inline bool ParseLines(const char* text, Lines* out, std::string* error) {
    *out = Lines{};
    const std::string s(text ? text : "");
    if (s == "none") return true;
    std::string rest;
    // Tested before the list form, which has no keyword and takes whatever remains.
    if (detail::StartsWith(s, "line strip ", &rest)) {
        out->kind = LineKind::Strip;
        if (!detail::ParseChain(rest, &out->slots, error)) return false;
        if (out->slots.size() < 2) {
            *error = "line strip without a segment: \"" + s + "\"";
            return false;
        }
        return true;
    }
    out->kind = LineKind::List;
    size_t start = 0;
    while (true) {
        // The separator is exactly a comma and a space. With "7-20,17-4" the comma stays in the
        // part and ParseChain rejects it.
        const size_t comma = s.find(", ", start);
        const std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::vector<int> pair;
        if (!detail::ParseChain(part, &pair, error)) return false;
        // A chain such as 20-22-17 without the "line strip " prefix fails here.
        if (pair.size() != 2) {
            *error = "a listed segment needs two slots: \"" + s + "\"";
            return false;
        }
        out->slots.insert(out->slots.end(), pair.begin(), pair.end());
        if (comma == std::string::npos) return true;
        start = comma + 2;
    }
}

inline bool ParseCrossings(const char* text, Crossings* out, std::string* error) {
    *out = Crossings{};
    const std::string s(text ? text : "");
    size_t i = 0;
    while (i < s.size()) {
        // Parentheses enclose a single slot, so "(8 9)" is refused at the space.
        const bool paren = s[i] == '(';
        if (paren) ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) {
            *error = "expected a slot number in \"" + s + "\"";
            return false;
        }
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        if (v > 25) {
            *error = "slot out of range in \"" + s + "\"";
            return false;
        }
        if (paren) {
            if (i >= s.size() || s[i] != ')') {
                *error = "unclosed parenthesis in \"" + s + "\"";
                return false;
            }
            ++i;
        }
        (paren ? out->levelsDiffer : out->always).push_back(v);
        if (i == s.size()) break;
        if (s[i] != ' ') {
            *error = "unexpected character in \"" + s + "\"";
            return false;
        }
        ++i;
    }
    // Null or empty text skips the loop and is refused here.
    if (out->always.empty() && out->levelsDiffer.empty()) {
        *error = "no crossings";
        return false;
    }
    return true;
}

}  // namespace rowtext
