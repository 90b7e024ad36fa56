/*
 * Turns a short text into an effect object that stores parameter values and tracks which technique
 * and pass are open. D3DXCreateEffect checks its arguments, Parse splits the text into lines and
 * words and fills two vectors, and the vectors move into an Effect. From then on their elements
 * and names stay put, because the handles given out are the addresses of those name strings.
 * Setters and getters resolve a handle through Find and copy values into or out of the parameter's
 * storage. Drawing calls nest as Begin, BeginPass, EndPass, End; out of that order they return
 * D3DERR_INVALIDCALL.
 */
#include "platform/d3dx9/d3dx9effect.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/com_object.h"
#include "platform/d3dx9/d3dx9tex.h"

namespace {

constexpr size_t kMaxDescription = 64 * 1024;
constexpr size_t kMaxParameters = 256;
constexpr size_t kMaxTechniques = 16;
constexpr unsigned kMaxCount = 256;
constexpr unsigned kMaxPasses = 16;
constexpr size_t kMaxName = 63;

enum class ParamType { Float, Float4, Float4x3, Float4x4, Int };

// The type decides which vector is filled: ints holds count values for Int, floats holds count
// times FloatsPerElement for the others. Parse keeps count at 1 or more, so element 0 exists,
// which SetInt and GetInt rely on.
struct Param {
    std::string name;
    ParamType type;
    unsigned count;
    std::vector<float> floats;
    std::vector<INT> ints;
};

struct Technique {
    std::string name;
    unsigned passes;
};

// Int gives 0 because its values live in Param::ints and take no room in floats.
unsigned FloatsPerElement(ParamType t)
{
    switch (t) {
    case ParamType::Float: return 1;
    case ParamType::Float4: return 4;
    case ParamType::Float4x3: return 12;
    case ParamType::Float4x4: return 16;
    case ParamType::Int: return 0;
    }
    return 0;
}

bool ValidName(const std::string& s)
{
    if (s.empty() || s.size() > kMaxName)
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Writes out only on success, so a default placed there beforehand survives a refusal. The limit
// of five digits keeps v at 99999 or less, so the sum cannot overflow. Leading zeros count towards
// the length: "00016" gives 16, "000016" is refused.
bool ParseUnsigned(const std::string& s, unsigned lo, unsigned hi, unsigned& out)
{
    if (s.empty() || s.size() > 5)
        return false;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        // Trailing blanks leave j equal to i at the end of the line; without this test they would
        // add an empty word.
        if (j > i)
            w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

bool Parse(const char* data, size_t size, std::vector<Param>& params, std::vector<Technique>& techniques,
           std::string& error)
{
    if (size > kMaxDescription) {
        error = "description too large";
        return false;
    }
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        // A carriage return is dropped, so CRLF text parses like LF text, and a NUL ends the text,
        // so a length that includes the terminator is accepted.
        const char c = data[i];
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c == '\0') {
            break;
        } else if (c != '\r') {
            // The cast matters where char is signed: there a byte such as 0xE9 is negative and
            // would not compare as 0x80 or more.
            if (static_cast<unsigned char>(c) >= 0x80 || (c < 0x20 && c != '\t')) {
                error = "not a text description";
                return false;
            }
            cur += c;
        }
    }
    // The last line may lack a newline. If the text did end with one, this adds an empty line,
    // which the loop below skips.
    lines.push_back(cur);
    bool sawMagic = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        // Cutting at '#' before splitting lets a comment follow a declaration on the same line,
        // and turns a line of comment alone into an empty one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        // Blank and comment lines are counted too, so the number matches what a text editor shows.
        const std::string where = "line " + std::to_string(n + 1) + ": ";
        if (!sawMagic) {
            if (w.size() != 2 || w[0] != "TBFX" || w[1] != "1") {
                error = where + "missing TBFX 1";
                return false;
            }
            sawMagic = true;
            continue;
        }
        if (w[0] == "technique") {
            Technique t;
            // The word count is tested first, so w[1] and w[2] are read only when they exist. The
            // parameter check below relies on the same order.
            if (w.size() != 3 || !ValidName(w[1]) || !ParseUnsigned(w[2], 1, kMaxPasses, t.passes)) {
                error = where + "bad technique";
                return false;
            }
            t.name = w[1];
            if (techniques.size() >= kMaxTechniques) {
                error = where + "too many techniques";
                return false;
            }
            techniques.push_back(t);
            continue;
        }
        Param p;
        if (w[0] == "float")
            p.type = ParamType::Float;
        else if (w[0] == "float4")
            p.type = ParamType::Float4;
        else if (w[0] == "float4x3")
            p.type = ParamType::Float4x3;
        else if (w[0] == "float4x4")
            p.type = ParamType::Float4x4;
        else if (w[0] == "int")
            p.type = ParamType::Int;
        else {
            error = where + "unknown type " + w[0];
            return false;
        }
        // Set before the check because ParseUnsigned runs only when a third word is present;
        // "float4 tint" therefore keeps a count of 1.
        p.count = 1;
        if (w.size() < 2 || w.size() > 3 || !ValidName(w[1]) || (w.size() == 3 && !ParseUnsigned(w[2], 1, kMaxCount, p.count))) {
            error = where + "bad parameter";
            return false;
        }
        p.name = w[1];
        for (const Param& q : params)
            if (q.name == p.name) {
                error = where + "parameter declared twice";
                return false;
            }
        if (params.size() >= kMaxParameters) {
            error = where + "too many parameters";
            return false;
        }
        // The storage gets its final size here, zero filled. For example "float4x3 bones 50"
        // reserves 12 * 50 = 600 floats.
        if (p.type == ParamType::Int)
            p.ints.assign(p.count, 0);
        else
            p.floats.assign(static_cast<size_t>(FloatsPerElement(p.type)) * p.count, 0.0f);
        params.push_back(std::move(p));
    }
    if (!sawMagic) {
        error = "missing TBFX 1";
        return false;
    }
    return true;
}

// Holds one reference on the device from construction to destruction. Its state is the current
// technique, whether Begin is open, and the open pass.
class Effect final : public RefCountedObject<ID3DXEffect> {
public:
    Effect(IDirect3DDevice9* device, std::vector<Param> params, std::vector<Technique> techniques)
        : device_(device), params_(std::move(params)), techniques_(std::move(techniques))
    {
        device_->AddRef();
        // The first technique is current from the start; -1 marks an effect without techniques,
        // for which Begin fails.
        current_ = techniques_.empty() ? -1 : 0;
    }
    ~Effect() override { device_->Release(); }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return HandOutCounted(device_, device); }
    // The effect holds no device resources of its own.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override
    {
        return parent ? nullptr : HandleByName(params_, name);
    }
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override { return HandleByName(techniques_, name); }
    D3DXHANDLE GetTechnique(UINT index) override
    {
        return index < techniques_.size() ? techniques_[index].name.c_str() : nullptr;
    }
    // Refused between Begin and End, because BeginPass checks its index against the current
    // technique's pass count, which must remain the one Begin reported.
    HRESULT SetTechnique(D3DXHANDLE h) override
    {
        const int t = FindTechnique(h);
        if (t < 0 || inBegin_)
            return D3DERR_INVALIDCALL;
        current_ = t;
        return D3D_OK;
    }
    D3DXHANDLE GetCurrentTechnique() override { return current_ < 0 ? nullptr : techniques_[current_].name.c_str(); }

    HRESULT SetFloat(D3DXHANDLE h, float v) override { return SetFloats(h, &v, 1); }
    HRESULT GetFloat(D3DXHANDLE h, float* v) override { return GetFloats(h, v, 1); }
    // Writes element 0 alone, converting to float when the parameter is not an int; the other
    // components keep their values.
    HRESULT SetInt(D3DXHANDLE h, INT v) override
    {
        Param* p = Find(h);
        if (!p)
            return D3DERR_INVALIDCALL;
        if (p->type == ParamType::Int)
            p->ints[0] = v;
        else
            p->floats[0] = static_cast<float>(v);
        return D3D_OK;
    }
    // Reads element 0 alone. A float is cut towards zero, so 2.9 reads as 2.
    HRESULT GetInt(D3DXHANDLE h, INT* v) override
    {
        Param* p = Find(h);
        if (!p || !v)
            return D3DERR_INVALIDCALL;
        *v = p->type == ParamType::Int ? p->ints[0] : static_cast<INT>(p->floats[0]);
        return D3D_OK;
    }
    HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override
    {
        if (!v)
            return D3DERR_INVALIDCALL;
        const float f[4] = {v->x, v->y, v->z, v->w};
        return SetFloats(h, f, 4);
    }
    // Reads into a local array first, so *v is left as it was when the handle is unknown.
    HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override
    {
        float f[4] = {};
        if (!v)
            return D3DERR_INVALIDCALL;
        HRESULT hr = GetFloats(h, f, 4);
        if (SUCCEEDED(hr))
            *v = D3DXVECTOR4(f[0], f[1], f[2], f[3]);
        return hr;
    }
    HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override { return SetMatrixArray(h, m, 1); }
    HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override { return GetMatrixArray(h, m, 1); }
    // Copies row by row and leaves out the fourth column for a float4x3. There per is 12 and cols
    // is 3, so matrix i = 1 with k = 5 stores m[1].m[1][2] in floats[17]. A count below the array
    // size leaves the later elements unchanged; a larger one is refused before anything is
    // written.
    HRESULT SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override
    {
        Param* p = Find(h);
        if (!p || !m || (p->type != ParamType::Float4x4 && p->type != ParamType::Float4x3) || count > p->count)
            return D3DERR_INVALIDCALL;
        const unsigned per = FloatsPerElement(p->type);
        const unsigned cols = per / 4;  // a float4x3 keeps 4 rows of 3 columns
        for (UINT i = 0; i < count; ++i)
            for (unsigned k = 0; k < per; ++k)
                p->floats[i * per + k] = m[i].m[k / cols][k % cols];
        return D3D_OK;
    }
    HRESULT GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override
    {
        Param* p = Find(h);
        if (!p || !m || (p->type != ParamType::Float4x4 && p->type != ParamType::Float4x3) || count > p->count)
            return D3DERR_INVALIDCALL;
        const unsigned per = FloatsPerElement(p->type);
        const unsigned cols = per / 4;
        for (UINT i = 0; i < count; ++i) {
            // A float4x3 fills three columns, so the identity supplies the fourth as 0, 0, 0, 1.
            D3DXMatrixIdentity(&m[i]);
            for (unsigned k = 0; k < per; ++k)
                m[i].m[k / cols][k % cols] = p->floats[i * per + k];
        }
        return D3D_OK;
    }

    HRESULT Begin(UINT* passes, DWORD) override
    {
        if (!passes || current_ < 0 || inBegin_)
            return D3DERR_INVALIDCALL;
        inBegin_ = true;
        *passes = techniques_[current_].passes;
        return D3D_OK;
    }
    // One pass may be open at a time, and its index must lie below the count that Begin returned.
    HRESULT BeginPass(UINT pass) override
    {
        if (!inBegin_ || pass_ >= 0 || pass >= techniques_[current_].passes)
            return D3DERR_INVALIDCALL;
        pass_ = static_cast<int>(pass);
        return D3D_OK;
    }
    HRESULT CommitChanges() override { return pass_ >= 0 ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT EndPass() override
    {
        if (pass_ < 0)
            return D3DERR_INVALIDCALL;
        pass_ = -1;
        return D3D_OK;
    }
    // An open pass must be closed with EndPass first, otherwise the call fails and the effect
    // stays in Begin.
    HRESULT End() override
    {
        if (!inBegin_ || pass_ >= 0)
            return D3DERR_INVALIDCALL;
        inBegin_ = false;
        return D3D_OK;
    }

private:
    // The handle (the name) of the first item called `name`; null when none is.
    template <class Item>
    static D3DXHANDLE HandleByName(const std::vector<Item>& items, LPCSTR name)
    {
        if (!name)
            return nullptr;
        for (const Item& item : items)
            if (item.name == name)
                return item.name.c_str();
        return nullptr;
    }
    // Compares addresses before text, so a handle from GetParameterByName is found without
    // comparing characters, and a plain name still works. The handle must point to a live,
    // terminated string, as the second loop reads it. The result points into params_, whose
    // elements do not move.
    Param* Find(D3DXHANDLE h)
    {
        if (!h)
            return nullptr;
        for (Param& p : params_)
            if (p.name.c_str() == h)
                return &p;
        for (Param& p : params_)
            if (p.name == h)
                return &p;
        return nullptr;
    }
    int FindTechnique(D3DXHANDLE h)
    {
        if (!h)
            return -1;
        for (size_t i = 0; i < techniques_.size(); ++i)
            if (techniques_[i].name.c_str() == h || techniques_[i].name == h)
                return static_cast<int>(i);
        return -1;
    }
    // Copies as many values as both sides have. SetVector on a single float keeps x alone; on an
    // int array of 2 it stores x and y, cut towards zero.
    HRESULT SetFloats(D3DXHANDLE h, const float* f, size_t n)
    {
        Param* p = Find(h);
        if (!p)
            return D3DERR_INVALIDCALL;
        if (p->type == ParamType::Int) {
            for (size_t i = 0; i < std::min(n, p->ints.size()); ++i)
                p->ints[i] = static_cast<INT>(f[i]);
            return D3D_OK;
        }
        std::copy(f, f + std::min(n, p->floats.size()), p->floats.begin());
        return D3D_OK;
    }
    HRESULT GetFloats(D3DXHANDLE h, float* f, size_t n)
    {
        Param* p = Find(h);
        if (!p || !f)
            return D3DERR_INVALIDCALL;
        // Clears the whole result first, so components the parameter lacks read as 0: GetVector on
        // a single float holding 3 gives (3, 0, 0, 0).
        std::fill(f, f + n, 0.0f);
        if (p->type == ParamType::Int) {
            for (size_t i = 0; i < std::min(n, p->ints.size()); ++i)
                f[i] = static_cast<float>(p->ints[i]);
            return D3D_OK;
        }
        std::copy(p->floats.begin(), p->floats.begin() + static_cast<ptrdiff_t>(std::min(n, p->floats.size())), f);
        return D3D_OK;
    }

    IDirect3DDevice9* device_;
    // Must not grow, shrink or be renamed after construction: callers hold pointers to the name
    // strings inside, and the same goes for techniques_.
    std::vector<Param> params_;
    std::vector<Technique> techniques_;
    int current_ = -1;
    bool inBegin_ = false;
    // The open pass, or -1 when none is open. It is 0 or more only while inBegin_ is true.
    int pass_ = -1;
};

}  // namespace

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataLen, const D3DXMACRO*,
                         ID3DXInclude*, DWORD, ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** errors)
{
    // Both outputs are cleared before the other checks, so a failing call leaves no stale pointer
    // in them.
    if (errors)
        *errors = nullptr;
    if (!effect)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    if (!device || !srcData || srcDataLen == 0)
        return D3DERR_INVALIDCALL;
    std::vector<Param> params;
    std::vector<Technique> techniques;
    std::string error;
    if (!Parse(static_cast<const char*>(srcData), srcDataLen, params, techniques, error)) {
        // The extra byte carries the terminating NUL. If the buffer cannot be made, the caller
        // still gets D3DXERR_INVALIDDATA, just without the text.
        if (errors && SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(error.size() + 1), errors)))
            std::memcpy((*errors)->GetBufferPointer(), error.c_str(), error.size() + 1);
        return D3DXERR_INVALIDDATA;
    }
    *effect = new (std::nothrow) Effect(device, std::move(params), std::move(techniques));
    return *effect ? D3D_OK : E_OUTOFMEMORY;
}
