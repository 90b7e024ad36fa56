// The keys programs and draw states are found by: two made of the same
// fields are the same bytes, whatever the memory they were made in held,
// and a draw state is told apart in full from another of the same number.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_shaders.h"

namespace {

using Record = D3D9DrawStateRecord;

// The bytes of a T made in memory that held `fill` (as a reused stack slot
// or buffer may) and then set by `set`.
template <class T, class Set>
std::vector<unsigned char> BytesMadeOver(unsigned char fill, const Set& set)
{
    alignas(T) unsigned char memory[sizeof(T)];
    std::memset(memory, fill, sizeof memory);
    T* t = new (memory) T;
    set(*t);
    std::vector<unsigned char> bytes(memory, memory + sizeof memory);
    t->~T();
    return bytes;
}

// A record as the device keeps one: a blended sprite batch of two stages.
void SpriteRecord(Record& r)
{
    r.rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    r.rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    r.tss[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    r.samp[1][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
    r.state = 0x123456789ull;
    r.mode = 3;
    r.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    r.layout = D3D9DescribeFvf(r.fvf);
    r.stride = r.layout.size;
    r.blendKinds = 5;
    r.target = D3DFMT_X8R8G8B8;
    r.lights = 1;
    r.stage[0].ownKind = 0;
    r.stage[0].slots = 2;
    r.stage[0].count[0] = 1;
    r.stage[0].count[1] = 1;
    r.stage[0].first = {4, 4, 1, D3DFMT_A8R8G8B8};
    r.stage[1].ownKind = 77;
    r.unit[2] = {8, 8, 2, D3DFMT_A4R4G4B4};
    r.unitBound[2] = true;
    r.mixed = true;
    r.ahead = true;
}

}  // namespace

TEST(D3D9StateKeys, KeysOfTheSameFieldsAreTheSameBytesWhateverTheirMemoryHeld)
{
    auto programKey = [](D3D9FixedFunctionKey& k) {
        k.layout = D3D9DescribeFvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
        k.lighting = true;
        k.lights = 2;
        k.stages = 2;
        k.colorOp[0] = D3DTOP_MODULATE;
        k.colorArg[1][2] = D3DTA_TEXTURE;
        k.perVertex = true;
        k.coverPass = true;
    };
    for (unsigned char fill : {0x00, 0xFF, 0xA5}) {
        SCOPED_TRACE(static_cast<int>(fill));
        EXPECT_EQ(BytesMadeOver<D3D9FixedFunctionKey>(fill, programKey),
                  BytesMadeOver<D3D9FixedFunctionKey>(0x5A, programKey));
        EXPECT_EQ(BytesMadeOver<Record>(fill, SpriteRecord), BytesMadeOver<Record>(0x5A, SpriteRecord));
    }

    // So the index of the states met takes a record made elsewhere of the
    // same fields as the same state.
    alignas(Record) unsigned char memory[2][sizeof(Record)];
    std::memset(memory[0], 0x00, sizeof(Record));
    std::memset(memory[1], 0xFF, sizeof(Record));
    Record* a = new (memory[0]) Record;
    Record* b = new (memory[1]) Record;
    SpriteRecord(*a);
    SpriteRecord(*b);
    std::deque<Record> list;
    D3D9DrawStateIndex index;
    ASSERT_TRUE(index.Add(list, *a));
    list.push_back(*a);
    EXPECT_FALSE(index.Add(list, *b));
}

// States whose numbers are the same (here all of them) each stay, told
// apart in full, down to the record's last fields; each is then found
// again.
TEST(D3D9StateKeys, StatesOfOneNumberEachStay)
{
    const struct {
        const char* what;
        std::function<void(Record&)> change;
    } states[] = {
        {"as made", [](Record&) {}},
        {"a render state", [](Record& r) { r.rs[D3DRS_BLENDOP] = D3DBLENDOP_SUBTRACT; }},
        {"the last stage state", [](Record& r) { r.tss[kD3D9Stages - 1][kD3D9StageStates - 1] = 1; }},
        {"the last sampler state", [](Record& r) { r.samp[kD3D9Stages - 1][kD3D9SamplerStates - 1] = 1; }},
        {"the per-vertex state", [](Record& r) { r.state ^= 1; }},
        {"a stage's second kind", [](Record& r) { r.stage[1].second.levels = 3; }},
        {"the last unit", [](Record& r) { r.unit[kD3D9Stages - 1].format = D3DFMT_R5G6B5; }},
        {"drawn by the program", [](Record& r) { r.ahead = false; }},
    };
    for (D3D9DrawStateIndex::Number number :
         {D3D9DrawStateIndex::Number{D3D9HashBytes},
          D3D9DrawStateIndex::Number{[](const void*, size_t) -> uint64_t { return 42; }}}) {
        D3D9DrawStateIndex index(number);
        std::deque<Record> list;
        for (const auto& s : states) {
            Record r;
            SpriteRecord(r);
            s.change(r);
            EXPECT_TRUE(index.Add(list, r)) << s.what;
            list.push_back(r);
        }
        for (const auto& s : states) {
            Record r;
            SpriteRecord(r);
            s.change(r);
            EXPECT_FALSE(index.Add(list, r)) << s.what << ": found again";
        }
        EXPECT_EQ(list.size(), std::size(states));
    }
}
