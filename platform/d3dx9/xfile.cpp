/*
 * Turns the text of an X file into an XFileData in two passes. ParseXFile checks the 16-byte
 * header, then Parser pulls tokens from Lexer and builds a tree of XNode objects without knowing
 * what their members mean. Builder then walks that tree and, matching template names, reads the
 * flat member values through Values into frames, meshes, materials and animations, checking counts
 * and indexes. Separators are dropped by the parser, so the order of the values and the counts
 * among them are all that gives the data its shape. The first failure ends the work.
 */
#include "platform/d3dx9/xfile.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// Bounds the recursion of ParseObject, and with it the depth of the tree ReadFrame later recurses
// through. Top-level objects have depth 0, so depth 64 is still accepted and 65 is refused.
constexpr int MAX_DEPTH = 64;

// Sep stands for both ";" and ",", which the parser treats alike. Bad covers characters that start
// no token as well as unterminated strings and GUIDs and malformed numbers.
enum class Tok { End, Name, Number, String, Guid, Open, Close, Sep, Bad };

// `text` is filled for Name, String and Guid, `number` for Number; the other kinds carry nothing
// beyond `kind`.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    double number = 0;
};

// Works on the caller's buffer without copying it, so that memory must outlive the lexer. The
// buffer needs no terminating zero, since reads are bounded by n_.
class Lexer {
public:
    Lexer(const char* p, size_t n) : p_(p), n_(n) {}

    // The text from the opening character at the read position up to
    // `close` (a Bad token when the file ends first).
    Token Enclosed(char close, Tok kind)
    {
        Token t;
        // pos_ stands on the opening character, so the text starts one past it. There are no
        // escapes: the first `close` ends the text, and line breaks before it are kept.
        size_t start = ++pos_;
        while (pos_ < n_ && p_[pos_] != close)
            ++pos_;
        if (pos_ >= n_) {
            t.kind = Tok::Bad;
            return t;
        }
        t.kind = kind;
        t.text.assign(p_ + start, pos_ - start);
        // Steps over the closing character; a quote left here would open a new string on the next
        // read.
        ++pos_;
        return t;
    }

    // Skips the rest of a brace-enclosed block whose opening brace has been
    // read, without making tokens of it: template bodies declare array
    // members ("array DWORD faceIndexes[nFaceIndexes];") and restrictions
    // ("[...]", "[Mesh <guid>]") that are no data values. Strings, GUIDs and
    // comments are passed over whole, so a brace inside them does not count.
    bool SkipBlock()
    {
        // The opening brace is already behind pos_, so counting starts at 1. For the rest of "{ a
        // { b } c }" the depth goes 1, 2, 1, 0, and the last brace ends the block.
        int depth = 1;
        while (pos_ < n_) {
            char c = p_[pos_];
            // Comments are tested before quotes and braces, because a lone quote mark inside a
            // comment would otherwise start a string running on to the next quote.
            if (SkipComment())
                continue;
            if (c == '"' || c == '<') {
                if (Enclosed(c == '"' ? '"' : '>', Tok::String).kind == Tok::Bad)
                    return false;
                continue;
            }
            ++pos_;
            if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                return true;
        }
        return false;
    }

    // At the end of the data this gives End however often it is called. A character that starts no
    // token is not consumed, so the parser has to stop at Bad; reading on would return the same
    // token again.
    Token Next()
    {
        SkipSpace();
        Token t;
        if (pos_ >= n_)
            return t;
        char c = p_[pos_];
        if (c == '{') { ++pos_; t.kind = Tok::Open; return t; }
        if (c == '}') { ++pos_; t.kind = Tok::Close; return t; }
        if (c == ';' || c == ',') { ++pos_; t.kind = Tok::Sep; return t; }
        if (c == '"')
            return Enclosed('"', Tok::String);
        if (c == '<')
            return Enclosed('>', Tok::Guid);
        // A sign or point starts a number only when a digit or point follows: "-5" and "-.5"
        // qualify, a lone "-" ends as Bad. The casts matter because isdigit is undefined for
        // negative char values.
        bool numStart = std::isdigit(static_cast<unsigned char>(c)) ||
                        ((c == '-' || c == '+' || c == '.') && pos_ + 1 < n_ &&
                         (std::isdigit(static_cast<unsigned char>(p_[pos_ + 1])) || p_[pos_ + 1] == '.'));
        if (numStart) {
            size_t start = pos_;
            // Takes the whole run of characters before converting it, so "1e-5" stays in one piece
            // and "12abc" is refused as a whole instead of splitting into a number and a word.
            while (pos_ < n_ && (std::isalnum(static_cast<unsigned char>(p_[pos_])) || p_[pos_] == '.' ||
                                 p_[pos_] == '-' || p_[pos_] == '+' || p_[pos_] == '#'))
                ++pos_;
            const char* b = p_ + start;
            const char* e = p_ + pos_;
            // from_chars accepts a leading minus but no plus, so "+2.5" is converted from the "2"
            // on.
            if (*b == '+')
                ++b;
            auto r = std::from_chars(b, e, t.number);
            // Stopping short of `e` means leftover text, as in "1-2", where conversion ends after
            // the "1". A value out of double's range is reported through `ec`.
            if (r.ec != std::errc() || r.ptr != e) { t.kind = Tok::Bad; return t; }
            t.kind = Tok::Number;
            return t;
        }
        // Bytes from 0x80 up count as letters, so non-ASCII names come through byte for byte.
        // Later characters may also be digits, "-" or ".", which keeps "Arm-L.01" one name.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            size_t start = pos_;
            while (pos_ < n_) {
                unsigned char d = static_cast<unsigned char>(p_[pos_]);
                if (std::isalnum(d) || d == '_' || d == '-' || d == '.' || d >= 0x80)
                    ++pos_;
                else
                    break;
            }
            t.kind = Tok::Name;
            t.text.assign(p_ + start, pos_ - start);
            return t;
        }
        t.kind = Tok::Bad;
        return t;
    }

private:
    // A comment ("#" or "//" up to the end of the line) at the read position
    // is passed over; false when there is none.
    bool SkipComment()
    {
        // Relies on pos_ < n_, which both calling loops test first.
        char c = p_[pos_];
        if (c != '#' && !(c == '/' && pos_ + 1 < n_ && p_[pos_ + 1] == '/'))
            return false;
        while (pos_ < n_ && p_[pos_] != '\n')
            ++pos_;
        return true;
    }

    // Spaces and comments can alternate, so the loop runs until a character belongs to neither.
    void SkipSpace()
    {
        while (pos_ < n_) {
            char c = p_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
                ++pos_;
            else if (!SkipComment())
                break;
        }
    }

    const char* p_;
    size_t n_;
    size_t pos_ = 0;
};

// isString tells which of the two other fields holds the value. Bare words are stored as strings
// too, so readers cannot tell them from quoted ones.
struct XValue {
    bool isString = false;
    double number = 0;
    std::string text;
};

// One data object of the file: its template name, its own name, the plain
// values of its members in order, and its nested objects and references in
// order (a reference has only a name).
struct XNode {
    std::string type;
    std::string name;
    bool isReference = false;
    std::vector<XValue> values;
    // Kept apart from `values`, so where a child stood among the values is lost.
    std::vector<XNode> children;
};

// Recursive descent with cur_ as the token being looked at and at most one more in next_. Parsing
// methods expect cur_ on the first token of their construct and, on success, leave it just past
// the last.
class Parser {
public:
    Parser(const char* p, size_t n) : lex_(p, n) { Advance(); }

    bool ParseFile(std::vector<XNode>& top)
    {
        while (cur_.kind != Tok::End) {
            // A name has to begin whatever stands at the top level; a reference, a stray separator
            // or a Bad token fails here.
            if (cur_.kind != Tok::Name)
                return Fail("expected a template or data object");
            if (cur_.text == "template") {
                if (!SkipTemplate())
                    return false;
                continue;
            }
            XNode node;
            if (!ParseObject(node, 0))
                return false;
            top.push_back(std::move(node));
        }
        return true;
    }

    std::string error;

private:
    void Advance()
    {
        // A peeked token goes first, because the lexer has already moved beyond it.
        if (hasNext_) {
            cur_ = std::move(next_);
            hasNext_ = false;
        } else {
            cur_ = lex_.Next();
        }
    }
    const Token& Peek()
    {
        if (!hasNext_) {
            next_ = lex_.Next();
            hasNext_ = true;
        }
        return next_;
    }
    bool Fail(const char* why)
    {
        if (error.empty())
            error = why;
        return false;
    }

    // A name at the read position becomes the node's name.
    void TakeName(XNode& node)
    {
        if (cur_.kind == Tok::Name) {
            node.name = cur_.text;
            Advance();
        }
    }

    // The string or word at the read position becomes a text value of the node.
    void TakeText(XNode& node)
    {
        XValue v;
        v.isString = true;
        v.text = cur_.text;
        node.values.push_back(std::move(v));
        Advance();
    }

    bool SkipTemplate()
    {
        Advance();  // "template"
        if (cur_.kind != Tok::Name)
            return Fail("template without a name");
        Advance();
        if (cur_.kind != Tok::Open)
            return Fail("template without a body");
        // The lexer stands just after the opening brace (templates are met
        // only at the top level, where nothing has been peeked).
        if (hasNext_ || !lex_.SkipBlock())
            return Fail("unterminated template");
        // cur_ was still the opening brace while the lexer skipped the body; this loads the token
        // after the closing one.
        Advance();
        return true;
    }

    // cur_ is the object's template name.
    bool ParseObject(XNode& node, int depth)
    {
        if (depth > MAX_DEPTH)
            return Fail("objects nested too deeply");
        // Copied before Advance replaces cur_.
        node.type = cur_.text;
        Advance();
        TakeName(node);
        if (cur_.kind != Tok::Open)
            return Fail("data object without a body");
        Advance();
        // The object's GUID is passed over and not kept, as are those in references, so objects
        // are linked by name alone.
        if (cur_.kind == Tok::Guid)
            Advance();
        // Adds members until this object's closing brace. Values land in one flat list: "3;0,1,2;"
        // becomes 3, 0, 1, 2, and Builder finds the grouping again from the leading count.
        for (;;) {
            switch (cur_.kind) {
            case Tok::Close:
                Advance();
                return true;
            case Tok::End:
                return Fail("unterminated data object");
            case Tok::Bad:
                return Fail("unreadable token");
            case Tok::Sep:
            case Tok::Guid:
                Advance();
                break;
            case Tok::Number: {
                XValue v;
                v.number = cur_.number;
                node.values.push_back(std::move(v));
                Advance();
                break;
            }
            case Tok::String:
                TakeText(node);
                break;
            case Tok::Open: {
                // A reference to a named object: { name [guid] }
                Advance();
                XNode ref;
                ref.isReference = true;
                TakeName(ref);
                if (cur_.kind == Tok::Guid)
                    Advance();
                if (cur_.kind != Tok::Close)
                    return Fail("malformed reference");
                Advance();
                node.children.push_back(std::move(ref));
                break;
            }
            case Tok::Name: {
                // One token of lookahead tells a child from a word: "Frame {" and "Frame Root {"
                // open an object, "word;" is a value. `after` refers to next_, which the Advance
                // inside ParseObject moves from, so it must not be used past that call.
                const Token& after = Peek();
                if (after.kind == Tok::Open || after.kind == Tok::Name) {
                    XNode child;
                    if (!ParseObject(child, depth + 1))
                        return false;
                    node.children.push_back(std::move(child));
                } else {
                    // A bare word as a member value (e.g. an enumerant).
                    TakeText(node);
                }
                break;
            }
            }
        }
    }

    Lexer lex_;
    Token cur_;
    Token next_;
    // True while next_ holds an unread token. ParseObject consumes what it peeked within the same
    // turn of its loop, so this is false again at the top level, as SkipTemplate requires.
    bool hasNext_ = false;
};

// Template names match in any letter case; material names, by contrast, are compared exactly.
bool SameType(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Sequential reader of an object's member values.
class Values {
public:
    explicit Values(const XNode& n) : v_(n.values) {}
    // i_ advances only after a bounds test, so it stays at or below the size and the subtraction
    // cannot wrap.
    size_t Left() const { return v_.size() - i_; }
    bool Number(double& d)
    {
        // A text value where a number is expected fails without being consumed.
        if (i_ >= v_.size() || v_[i_].isString)
            return false;
        d = v_[i_++].number;
        return true;
    }
    bool Float(float& f)
    {
        double d;
        if (!Number(d))
            return false;
        f = static_cast<float>(d);
        return true;
    }
    bool Uint(uint32_t& u)
    {
        double d;
        // The range is tested before the cast, since converting a double that does not fit
        // uint64_t is undefined. The round trip rejects fractions: 3.5 becomes 3, which differs. A
        // value refused here has already been consumed.
        if (!Number(d) || d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<uint64_t>(d)))
            return false;
        u = static_cast<uint32_t>(d);
        return true;
    }
    // A count of items of `each` values that must still be present.
    bool Count(uint32_t& n, size_t each)
    {
        if (!Uint(n))
            return false;
        // Bounds the count before callers size a vector by it: with 10 values left and `each` at
        // 3, a count of 3 passes and 4 fails. Dividing avoids the overflow a product could have.
        return each == 0 || n <= Left() / each;
    }
    bool String(std::string& s)
    {
        if (i_ >= v_.size() || !v_[i_].isString)
            return false;
        s = v_[i_++].text;
        return true;
    }
    // A failure part way leaves the earlier elements written, so the target is of no use after
    // false.
    bool Floats(float* out, int n)
    {
        for (int k = 0; k < n; ++k)
            if (!Float(out[k]))
                return false;
        return true;
    }
    // A count, then that many vectors of N floats.
    template <size_t N>
    bool Vectors(std::vector<std::array<float, N>>& out)
    {
        uint32_t n;
        if (!Count(n, N))
            return false;
        out.resize(n);
        for (auto& p : out)
            if (!Floats(p.data(), static_cast<int>(N)))
                return false;
        return true;
    }

private:
    // A reference, not a copy: the node must outlive its reader.
    const std::vector<XValue>& v_;
    size_t i_ = 0;
};

struct Builder {
    // Top-level materials read so far. Build adds to it in file order, and ReadMaterialList looks
    // references up in it.
    std::vector<XMaterialData> globalMaterials;
    std::string error;

    bool Fail(const std::string& why)
    {
        // Keeps the earliest message, so a more general one set further up the call chain cannot
        // replace it.
        if (error.empty())
            error = why;
        return false;
    }

    // Reads one node with `read` and appends what it gave to `list`.
    template <class T>
    bool ReadInto(const XNode& node, std::vector<T>& list, bool (Builder::*read)(const XNode&, T&))
    {
        // Filled on the side and appended when complete, so a failed read adds nothing to the
        // list.
        T item;
        if (!(this->*read)(node, item))
            return false;
        list.push_back(std::move(item));
        return true;
    }

    // Reads a face count, then for each face a corner count and that many indexes:
    // "2;3;0,1,2;4;0,2,3,1;" gives a triangle and a quad. Faces under three corners and indexes at
    // or above vertexCount fail. No message is set here; the caller names the part that failed.
    bool ReadFaces(Values& v, size_t vertexCount, std::vector<std::vector<uint32_t>>& faces)
    {
        uint32_t n;
        if (!v.Count(n, 1))
            return false;
        faces.resize(n);
        for (uint32_t f = 0; f < n; ++f) {
            uint32_t corners;
            if (!v.Count(corners, 1) || corners < 3)
                return false;
            faces[f].resize(corners);
            for (uint32_t k = 0; k < corners; ++k) {
                if (!v.Uint(faces[f][k]) || faces[f][k] >= vertexCount)
                    return false;
            }
        }
        return true;
    }

    // Takes 11 values in fixed order: four of face colour, the power, three specular, three
    // emissive. Values beyond those are ignored, and with several TextureFilename children the
    // last one stays.
    bool ReadMaterial(const XNode& node, XMaterialData& m)
    {
        Values v(node);
        m.name = node.name;
        if (!v.Floats(m.faceColour, 4) || !v.Float(m.power) || !v.Floats(m.specular, 3) || !v.Floats(m.emissive, 3))
            return Fail("short Material");
        for (const XNode& c : node.children) {
            if (!c.isReference && (SameType(c.type, "TextureFilename"))) {
                Values tv(c);
                if (!tv.String(m.textureFilename))
                    return Fail("TextureFilename without a name");
            }
        }
        return true;
    }

    // Needs mesh.faces already filled, because the index list is fitted to the face count.
    bool ReadMaterialList(const XNode& node, XMeshData& mesh)
    {
        Values v(node);
        uint32_t nMaterials, nIndexes;
        // The material count is not read through Count, since the materials are child nodes and
        // not values; it is compared with the children found further down.
        if (!v.Uint(nMaterials) || !v.Count(nIndexes, 1))
            return Fail("short MeshMaterialList");
        std::vector<uint32_t> idx(nIndexes);
        for (uint32_t i = 0; i < nIndexes; ++i)
            if (!v.Uint(idx[i]))
                return Fail("short MeshMaterialList");
        std::vector<XMaterialData> mats;
        for (const XNode& c : node.children) {
            if (c.isReference) {
                const XMaterialData* found = nullptr;
                // There is no early exit, so the last of several materials with one name wins.
                // Only materials that came earlier in the file are here, so a mesh has to follow
                // those it refers to.
                for (const XMaterialData& g : globalMaterials)
                    if (g.name == c.name)
                        found = &g;
                if (!found)
                    return Fail("reference to an unknown material " + c.name);
                mats.push_back(*found);
            } else if (SameType(c.type, "Material")) {
                if (!ReadInto(c, mats, &Builder::ReadMaterial))
                    return false;
            }
        }
        if (mats.size() < nMaterials)
            return Fail("MeshMaterialList names more materials than it holds");
        // Drops materials beyond the declared count; after the check above this can only shrink
        // the list.
        mats.resize(nMaterials);
        // A list shorter than the face count repeats its last index.
        mesh.faceMaterials.assign(mesh.faces.size(), 0);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            // With five faces and the indexes 0, 2 the faces get 0, 2, 2, 2, 2. An empty list
            // gives material 0 throughout, and indexes past the face count go unused.
            uint32_t m = nIndexes == 0 ? 0 : idx[f < nIndexes ? f : nIndexes - 1];
            if (nMaterials > 0 && m >= nMaterials)
                return Fail("face material index outside the material list");
            mesh.faceMaterials[f] = m;
        }
        mesh.materials = std::move(mats);
        return true;
    }

    // Vertices and faces are read from the mesh's own values before any child, because the
    // children's counts and indexes are checked against them. References and child types not named
    // here are passed over.
    bool ReadMesh(const XNode& node, XMeshData& mesh)
    {
        Values v(node);
        mesh.name = node.name;
        if (!v.Vectors(mesh.positions))
            return Fail("short Mesh vertices");
        if (!ReadFaces(v, mesh.positions.size(), mesh.faces))
            return Fail("bad Mesh faces");
        // The result for a mesh without a MeshMaterialList; ReadMaterialList replaces it.
        mesh.faceMaterials.assign(mesh.faces.size(), 0);
        for (const XNode& c : node.children) {
            if (c.isReference)
                continue;
            if (SameType(c.type, "MeshNormals")) {
                Values nv(c);
                if (!nv.Vectors(mesh.normals))
                    return Fail("short MeshNormals");
                if (!ReadFaces(nv, mesh.normals.size(), mesh.normalFaces))
                    return Fail("bad MeshNormals faces");
                // Normals have their own faces, whose indexes point into mesh.normals. Matching
                // face and corner counts let corner k of face f use normalFaces[f][k] without a
                // further size check.
                if (mesh.normalFaces.size() != mesh.faces.size())
                    return Fail("MeshNormals face count differs from the mesh");
                for (size_t f = 0; f < mesh.faces.size(); ++f)
                    if (mesh.normalFaces[f].size() != mesh.faces[f].size())
                        return Fail("MeshNormals face corners differ from the mesh");
                mesh.hasNormals = true;
            } else if (SameType(c.type, "MeshTextureCoords")) {
                Values tv(c);
                uint32_t nt;
                if (!tv.Count(nt, 2) || nt != mesh.positions.size())
                    return Fail("MeshTextureCoords count differs from the vertex count");
                mesh.texCoords.resize(nt);
                for (auto& t : mesh.texCoords)
                    if (!tv.Floats(t.data(), 2))
                        return Fail("short MeshTextureCoords");
                mesh.hasTexCoords = true;
            } else if (SameType(c.type, "MeshVertexColors")) {
                // Index and RGBA per listed vertex; vertices not listed stay white.
                Values cv(c);
                uint32_t nc;
                if (!cv.Count(nc, 5))
                    return Fail("short MeshVertexColors");
                mesh.vertexColours.assign(mesh.positions.size(), {1, 1, 1, 1});
                // Entries are applied in order, so a vertex listed twice keeps the later colour.
                for (uint32_t i = 0; i < nc; ++i) {
                    uint32_t at;
                    if (!cv.Uint(at) || at >= mesh.positions.size())
                        return Fail("MeshVertexColors index outside the mesh");
                    if (!cv.Floats(mesh.vertexColours[at].data(), 4))
                        return Fail("short MeshVertexColors");
                }
                mesh.hasVertexColours = true;
            } else if (SameType(c.type, "MeshMaterialList")) {
                if (!ReadMaterialList(c, mesh))
                    return false;
            } else if (SameType(c.type, "XSkinMeshHeader")) {
                Values hv(c);
                if (!hv.Uint(mesh.maxSkinWeightsPerVertex) || !hv.Uint(mesh.maxSkinWeightsPerFace) ||
                    !hv.Uint(mesh.boneCount))
                    return Fail("short XSkinMeshHeader");
                mesh.hasSkinHeader = true;
            } else if (SameType(c.type, "SkinWeights")) {
                Values sv(c);
                XSkinWeightsData w;
                uint32_t nw;
                // The 2 covers one index and one weight per entry. They are stored as two runs,
                // not pairs: for two entries the values are index, index, weight, weight, then the
                // 16 matrix elements, hence the separate loops.
                if (!sv.String(w.transformNodeName) || !sv.Count(nw, 2))
                    return Fail("short SkinWeights");
                w.vertexIndices.resize(nw);
                w.weights.resize(nw);
                for (uint32_t i = 0; i < nw; ++i)
                    if (!sv.Uint(w.vertexIndices[i]) || w.vertexIndices[i] >= mesh.positions.size())
                        return Fail("SkinWeights vertex index outside the mesh");
                for (uint32_t i = 0; i < nw; ++i)
                    if (!sv.Float(w.weights[i]))
                        return Fail("short SkinWeights");
                if (!sv.Floats(w.matrixOffset, 16))
                    return Fail("SkinWeights without its offset matrix");
                mesh.skinWeights.push_back(std::move(w));
            }
        }
        return true;
    }

    // Recurses through nested frames, to a depth the parser has already limited. Without a
    // FrameTransformMatrix child, frame.transform keeps what XFrameData starts with.
    bool ReadFrame(const XNode& node, XFrameData& frame)
    {
        frame.name = node.name;
        for (const XNode& c : node.children) {
            if (c.isReference)
                continue;
            if (SameType(c.type, "FrameTransformMatrix")) {
                Values v(c);
                if (!v.Floats(frame.transform, 16))
                    return Fail("short FrameTransformMatrix");
            } else if (SameType(c.type, "Frame")) {
                if (!ReadInto(c, frame.children, &Builder::ReadFrame))
                    return false;
            } else if (SameType(c.type, "Mesh")) {
                if (!ReadInto(c, frame.meshes, &Builder::ReadMesh))
                    return false;
            }
        }
        return true;
    }

    bool ReadAnimation(const XNode& node, XAnimationData& anim)
    {
        anim.name = node.name;
        for (const XNode& c : node.children) {
            if (c.isReference) {
                // A reference names the animated frame and overrides an earlier name; an inline
                // Frame child supplies its name only while none is set.
                anim.frameName = c.name;
            } else if (SameType(c.type, "AnimationKey")) {
                Values v(c);
                XAnimationKeyData key;
                uint32_t nKeys;
                // Each key holds at least a time and a value count, hence 2.
                if (!v.Uint(key.keyType) || !v.Count(nKeys, 2))
                    return Fail("short AnimationKey");
                // Components per key: 4 for rotation, 16 for a matrix, 3 for scale and position.
                // An unknown type gets 3 as well, but the next test refuses it.
                size_t expect = key.keyType == XKEY_ROTATION ? 4 : key.keyType == XKEY_MATRIX ? 16 : 3;
                if (key.keyType != XKEY_ROTATION && key.keyType != XKEY_SCALE && key.keyType != XKEY_POSITION &&
                    key.keyType != XKEY_MATRIX)
                    return Fail("unknown AnimationKey type");
                key.keys.resize(nKeys);
                for (auto& k : key.keys) {
                    uint32_t nValues;
                    // The count written in the file must equal the one its key type calls for: a
                    // rotation key "0;4;1,0,0,0;" has time 0 and four values.
                    if (!v.Uint(k.time) || !v.Count(nValues, 1) || nValues != expect)
                        return Fail("bad AnimationKey values");
                    k.values.resize(nValues);
                    if (!v.Floats(k.values.data(), static_cast<int>(nValues)))
                        return Fail("short AnimationKey values");
                }
                anim.keys.push_back(std::move(key));
            } else if (SameType(c.type, "AnimationOptions")) {
                Values v(c);
                uint32_t closed = 1;
                if (!v.Uint(closed) || !v.Uint(anim.positionQuality))
                    return Fail("short AnimationOptions");
                anim.closed = closed != 0;
            } else if (SameType(c.type, "Frame") && anim.frameName.empty()) {
                anim.frameName = c.name;
            }
        }
        return true;
    }

    bool ReadAnimationSet(const XNode& node, XAnimationSetData& set)
    {
        set.name = node.name;
        for (const XNode& c : node.children) {
            if (!c.isReference && SameType(c.type, "Animation")) {
                if (!ReadInto(c, set.animations, &Builder::ReadAnimation))
                    return false;
            }
        }
        return true;
    }

    // Handles top-level objects in file order, so materials are registered before the meshes after
    // them. Types not named here are ignored.
    bool Build(const std::vector<XNode>& top, XFileData& out)
    {
        XAnimationSetData loose;  // animations written outside any set
        for (const XNode& n : top) {
            if (SameType(n.type, "Material")) {
                if (!ReadInto(n, globalMaterials, &Builder::ReadMaterial))
                    return false;
            } else if (SameType(n.type, "Frame")) {
                if (!ReadInto(n, out.frames, &Builder::ReadFrame))
                    return false;
            } else if (SameType(n.type, "Mesh")) {
                if (!ReadInto(n, out.meshes, &Builder::ReadMesh))
                    return false;
            } else if (SameType(n.type, "AnimTicksPerSecond")) {
                Values v(n);
                if (!v.Uint(out.ticksPerSecond) || out.ticksPerSecond == 0)
                    return Fail("bad AnimTicksPerSecond");
                out.hasTicksPerSecond = true;
            } else if (SameType(n.type, "AnimationSet")) {
                if (!ReadInto(n, out.animationSets, &Builder::ReadAnimationSet))
                    return false;
            } else if (SameType(n.type, "Animation")) {
                if (!ReadInto(n, loose.animations, &Builder::ReadAnimation))
                    return false;
            }
        }
        // Loose animations are gathered into one set, placed after the file's own sets and given
        // no name here.
        if (!loose.animations.empty())
            out.animationSets.push_back(std::move(loose));
        return true;
    }
};

}  // namespace

// `out` is assigned only once everything has been read, so a failure leaves it as it was. `error`
// may be null and is written on failure only.
bool ParseXFile(const void* data, size_t size, XFileData& out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const char* p = static_cast<const char*>(data);
    // The size test comes before the comparisons, which read fixed offsets, and keeps size - 16
    // below from wrapping. Bytes 6 and 7, the rest of the version, are not looked at.
    if (!p || size < 16 || std::memcmp(p, "xof ", 4) != 0 || std::memcmp(p + 4, "03", 2) != 0)
        return fail("not an X file");
    // The four-character form after the version: text, binary, or either
    // compressed. Only text is read; the message names the form refused.
    static const struct {
        // Four characters and the terminating zero; the comparison uses the first four.
        const char tag[5];
        const char* refusal;
    } kForms[] = {
        {"bin ", "binary X files are not read"},
        {"tzip", "compressed text X files are not read"},
        {"bzip", "compressed binary X files are not read"},
    };
    if (std::memcmp(p + 8, "txt ", 4) != 0) {
        for (const auto& f : kForms)
            if (std::memcmp(p + 8, f.tag, 4) == 0)
                return fail(f.refusal);
        return fail("unknown X file form");
    }
    // Both sizes are accepted and then make no difference, because numbers in text are parsed as
    // double either way.
    if (std::memcmp(p + 12, "0032", 4) != 0 && std::memcmp(p + 12, "0064", 4) != 0)
        return fail("unknown float size");
    Parser parser(p + 16, size - 16);
    std::vector<XNode> top;
    if (!parser.ParseFile(top))
        return fail(parser.error);
    Builder b;
    XFileData result;
    if (!b.Build(top, result))
        return fail(b.error);
    out = std::move(result);
    return true;
}
