// Drawing ahead the draw states the batching may come to draw. The software
// rasteriser builds its code for a draw (tens of milliseconds, inside the
// draw) for each new mix of program, blending, depth test, target format
// and the kinds of texture the program samples: making the program is not
// enough. Each state met is kept as what makes it; from those the program's
// own drawing met, the states the batching may put the same draws in are
// derived (each batch of draws of different states also with any one of
// its draws alone), and each one not met yet is drawn once, with a
// triangle of no area, into a small target of its formats.
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_programs_ahead.h"

namespace {

// The side of the targets drawn into ahead.
constexpr UINT kAheadSide = 4;
// The most draw states derived at once (a bound on the work, far above
// what a city's drawing gives).
constexpr size_t kMostDerived = 4000;

}  // namespace

D3D9Device::DrawStateRecord D3D9Device::RecordDrawState() const
{
    DrawStateRecord r;
    D3D9CopyTable(r.rs, m_rs);
    D3D9CopyTable(r.tss, m_tss);
    D3D9CopyTable(r.samp, m_samp);
    r.mode = static_cast<int>(m_batchMode);
    r.fvf = m_batchFvf;
    r.layout = m_batchLayout;
    r.stride = m_batchStride;
    r.state = m_batchState;
    r.mixed = m_batchMixed;
    r.fused = m_batchFused;
    r.blendKinds = m_batchBlendKinds;
    r.srcBlend = m_batchSrcBlend;
    r.destBlend = m_batchDestBlend;
    r.depthPass = m_depthPass;
    r.target = m_renderTarget ? m_renderTarget->format : D3DFMT_UNKNOWN;
    r.depth = m_depthStencil ? m_depthStencil->format : D3DFMT_UNKNOWN;
    for (int s = 0; s < d3d9state::kStages; ++s) {
        const BatchStage& bs = m_batchStage[s];
        DrawStateRecord::Stage& st = r.stage[s];
        st.slots = bs.slots;
        st.count[0] = bs.count[0];
        st.count[1] = bs.count[1];
        if (bs.slots && !bs.array[0])
            st.ownKind = bs.kind;
        if (bs.array[0])
            st.first = bs.array[0]->kind;
        if (bs.count[1] && bs.array[kHalfSlots])
            st.second = bs.array[kHalfSlots]->kind;
    }
    for (int s = d3d9state::kStages; s < kD3D9Stages; ++s)
        if (const auto* t = static_cast<const D3D9Texture*>(m_textures[s])) {
            r.unit[s] = t->ArrayKind();
            r.unitBound[s] = true;
            r.unitInArray[s] = t->InArrayClass();
        }
    for (const auto& [index, slot] : m_lights)
        r.lights += slot.enabled && slot.light.Type == D3DLIGHT_DIRECTIONAL;
    r.ahead = m_drawingAhead;
    return r;
}

IDirect3DSurface9* D3D9Device::AheadSurface(D3DFORMAT format, bool depth)
{
    for (const auto& [f, surface] : m_aheadTargets)
        if (f == format)
            return surface;
    IDirect3DSurface9* surface = nullptr;
    const HRESULT hr =
        depth ? CreateDepthStencilSurface(kAheadSide, kAheadSide, format, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr)
              : CreateRenderTarget(kAheadSide, kAheadSide, format, D3DMULTISAMPLE_NONE, 0, FALSE, &surface, nullptr);
    if (FAILED(hr) || !surface)
        return nullptr;
    m_aheadTargets.emplace_back(format, surface);
    return surface;
}

void D3D9Device::ReleaseAheadTargets()
{
    for (auto& [format, surface] : m_aheadTargets)
        surface->Release();
    std::vector<std::pair<D3DFORMAT, IDirect3DSurface9*>>().swap(m_aheadTargets);
}

namespace {

using Record = D3D9DrawStateRecord;

bool Blended(uint32_t kinds) { return (kinds & ~(1u << d3d9state::kBlendOff)) != 0; }

// Draws of different blending may share a batch: added colours, one blend
// for colour and alpha, and no alpha written to the target.
bool BlendsMix(const Record& r)
{
    const bool alphaWritten = (r.rs[D3DRS_COLORWRITEENABLE] & 8) && D3D9FormatHasAlpha(r.target);
    return r.rs[D3DRS_BLENDOP] == D3DBLENDOP_ADD && !r.rs[D3DRS_SEPARATEALPHABLENDENABLE] && !alphaWritten;
}

// The kinds of array a per-vertex stage of a record draws from (none for a
// stage of no texture or a texture of its own).
int StageKinds(const Record::Stage& st, uint64_t kinds[2])
{
    int n = 0;
    if (st.slots && !st.ownKind) {
        kinds[n++] = D3D9SampleKind(st.first);
        if (st.count[1])
            kinds[n++] = D3D9SampleKind(st.second);
    }
    return n;
}

// The render states a batch's draws may differ in (blending travels with
// each draw), and the stage states (the per-vertex stages' coordinate
// sets).
bool TravelsWithEachDraw(int renderState)
{
    return renderState == D3DRS_ALPHABLENDENABLE || renderState == D3DRS_SRCBLEND || renderState == D3DRS_DESTBLEND;
}
bool CoordinatesTravelWithEachDraw(int stage, int stageState)
{
    return stageState == D3DTSS_TEXCOORDINDEX && stage < d3d9state::kStages;
}

// A number of what two records must share to join (JoinRecords): the
// mode, formats, depth pass, lights, and the render, stage and sampler
// states that do not travel with each draw. Records of different numbers
// never join.
uint64_t JoinBucket(const Record& r)
{
    D3D9Fnv1a h;
    for (int v : {r.mode, static_cast<int>(r.target), static_cast<int>(r.depth), r.depthPass, r.lights})
        h.Number(static_cast<uint32_t>(v));
    for (int i = 0; i < kD3D9RenderStates; ++i)
        h.Number(TravelsWithEachDraw(i) ? 0 : r.rs[i]);
    for (int st = 0; st < kD3D9Stages; ++st)
        for (int t = 0; t < kD3D9StageStates; ++t)
            h.Number(CoordinatesTravelWithEachDraw(st, t) ? 0 : r.tss[st][t]);
    h.Bytes(r.samp, sizeof(r.samp));
    return h.value;
}

// The batch that takes the draws of `b` after those of `a`, when the
// batching lets it: everything but what travels with each draw (blending,
// the per-vertex stages' textures and coordinate sets, a pre-transformed
// vertex format) the same, blends that mix, at most two kinds of array a
// stage. `slots` is how many arrays a stage may pick from; with
// `otherArrays`, draws from arrays of one kind draw from two of them (else
// from the same one).
bool JoinRecords(const Record& a, const Record& b, int slots, bool otherArrays, Record& out)
{
    if (a.mode != b.mode || a.target != b.target || a.depth != b.depth || a.depthPass != b.depthPass ||
        a.lights != b.lights)
        return false;
    for (int i = 0; i < kD3D9RenderStates; ++i)
        if (a.rs[i] != b.rs[i] && !TravelsWithEachDraw(i))
            return false;
    for (int st = 0; st < kD3D9Stages; ++st)
        for (int t = 0; t < kD3D9StageStates; ++t)
            if (a.tss[st][t] != b.tss[st][t] && !CoordinatesTravelWithEachDraw(st, t))
                return false;
    if (!D3D9SameTable(a.samp, b.samp))
        return false;
    for (int st = d3d9state::kStages; st < kD3D9Stages; ++st)
        if (a.unitBound[st] != b.unitBound[st] || a.unitInArray[st] != b.unitInArray[st] ||
            (a.unitBound[st] && D3D9SampleKind(a.unit[st]) != D3D9SampleKind(b.unit[st])))
            return false;
    DWORD fvf = a.fvf;
    if (a.fvf != b.fvf || a.stride != b.stride) {
        fvf = a.layout.pretransformed && b.layout.pretransformed ? D3D9JoinFormats(a.fvf, a.layout, b.fvf, b.layout) : 0;
        if (!fvf)
            return false;
    }
    const uint32_t kinds = a.blendKinds | b.blendKinds;
    const bool sameBlend = kinds == a.blendKinds &&
                           (!Blended(b.blendKinds) || (b.srcBlend == a.srcBlend && b.destBlend == a.destBlend));
    if (!sameBlend && ((kinds & d3d9state::kOtherBlend) || !BlendsMix(a)))
        return false;
    out = a;
    for (int st = 0; st < d3d9state::kStages; ++st) {
        const Record::Stage &sa = a.stage[st], &sb = b.stage[st];
        Record::Stage& so = out.stage[st];
        if (!sb.slots)
            continue;
        if (!sa.slots) {
            so = sb;
            continue;
        }
        if (sa.ownKind || sb.ownKind) {
            // A texture of its own joins only itself.
            if (sa.ownKind != sb.ownKind)
                return false;
            continue;
        }
        uint64_t ka[2], kb[2], all[4];
        const int na = StageKinds(sa, ka), nb = StageKinds(sb, kb);
        int n = 0;
        for (int i = 0; i < na + nb; ++i) {
            const uint64_t k = i < na ? ka[i] : kb[i - na];
            if (std::find(all, all + n, k) == all + n)
                all[n++] = k;
        }
        if (n > 2 || (slots < 2 && (n > 1 || otherArrays)))
            return false;
        so.slots = std::max(sa.slots, sb.slots);
        if (n > 1 || otherArrays)
            so.slots = std::max(so.slots, 2);
        if (n == 1) {
            so.count[0] = so.slots;
            so.count[1] = 0;
            so.second = {};
        } else {
            const D3D9ArrayClass& x = D3D9SampleKind(sa.first) == all[0] ? sa.first : sb.first;
            D3D9ArrayClass y = sb.first;
            if (D3D9SampleKind(y) != all[1])
                y = D3D9SampleKind(sb.second) == all[1] ? sb.second : sa.second;
            const bool xFirst = all[0] < all[1];
            so.first = xFirst ? x : y;
            so.second = xFirst ? y : x;
            so.count[0] = 1;
            so.count[1] = so.slots - 1;
        }
    }
    if (fvf != a.fvf) {
        out.fvf = fvf;
        out.layout = D3D9DescribeFvf(fvf);
        out.stride = out.layout.size;
    }
    out.mixed = true;
    out.blendKinds = kinds;
    if (!Blended(a.blendKinds) && Blended(b.blendKinds)) {
        out.srcBlend = b.srcBlend;
        out.destBlend = b.destBlend;
    }
    out.fused = a.fused || b.fused;
    out.ahead = true;
    return true;
}

// The blend factors of each blend kind, in its order (D3D9Device::DrawBlend).
constexpr DWORD kKindFactors[d3d9state::kBlendKinds][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                                            {D3DBLEND_ONE, D3DBLEND_ZERO},
                                                            {D3DBLEND_ONE, D3DBLEND_ONE},
                                                            {D3DBLEND_SRCALPHA, D3DBLEND_ONE}};

// Leaves of a record's states those its program and what the rasteriser
// builds its code from read (the uniforms' values set apart): records that
// differ in the others alone are one state, and draws that differ in them
// alone may share a batch so far as the state drawn goes.
void KeepWhatBuildsCode(Record& r)
{
    D3D9RenderStateTable rs = {};
    for (const D3D9StateRead& read : kD3D9RasteriserRenderStates)
        rs[read.state] = r.rs[read.state];
    for (DWORD t : kD3D9ProgramRenderStates)
        rs[t] = r.rs[t];
    D3D9CopyTable(r.rs, rs);
    for (auto& stage : r.tss) {
        DWORD kept[kD3D9StageStates] = {};
        for (DWORD t : kD3D9ProgramStageStates)
            kept[t] = stage[t];
        D3D9CopyTable(stage, kept);
    }
    for (auto& sampler : r.samp) {
        DWORD kept[kD3D9SamplerStates] = {};
        for (DWORD t : kD3D9RasteriserSamplerStates)
            kept[t] = D3D9SampledState(t, sampler[t]);
        D3D9CopyTable(sampler, kept);
    }
}

// A stand-in of the class's sample kind (D3D9SampleKind): the smallest
// sides of its kind, one level or two; none stays none.
D3D9ArrayClass SampleClass(const D3D9ArrayClass& k)
{
    if (k.width == 0)
        return k;
    auto powerOfTwo = [](UINT n) { return (n & (n - 1)) == 0; };
    return {powerOfTwo(k.width) ? 1u : 3u, powerOfTwo(k.height) ? 1u : 3u, k.levels > 1 ? 2u : 1u, k.format};
}

// Leaves out of a derived record what its batch's code does not depend on,
// so that records of one code are one: the sizes of the arrays and
// textures sampled past their sample kind, the state of the first draw of
// a batch whose vertices carry each draw's own (its coordinate sets,
// blending, texture or none, the pair mark), and which kinds of blend a
// batch handing the blender each draw's factors holds (two, one adding).
void LeaveOutWhatCodeIgnores(Record& r)
{
    for (Record::Stage& st : r.stage) {
        st.first = SampleClass(st.first);
        st.second = SampleClass(st.second);
    }
    for (D3D9ArrayClass& unit : r.unit)
        unit = SampleClass(unit);
    if (!r.mixed)
        return;
    uint64_t own = uint64_t{d3d9state::kBlendMask} << d3d9state::kBlendShift | d3d9state::kFused |
                   uint64_t{d3d9state::kCoordMask} << d3d9state::kFusedCoordShift;
    for (int st = 0; st < d3d9state::kStages; ++st)
        own |= uint64_t{d3d9state::kCoordMask} << d3d9state::kCoordShift[st] | d3d9state::kNoTexture[st];
    r.state &= ~own;
    constexpr uint32_t kOverOrOff = (1u << d3d9state::kBlendOver) | (1u << d3d9state::kBlendOff);
    const uint32_t kinds = r.blendKinds;
    if ((kinds & (kinds - 1)) == 0 || (kinds & ~kOverOrOff) == 0 || (kinds & d3d9state::kOtherBlend))
        return;
    r.blendKinds = 1u << d3d9state::kBlendOver | 1u << d3d9state::kBlendAdd;
    r.srcBlend = r.rs[D3DRS_SRCBLEND] = kKindFactors[d3d9state::kBlendOver][0];
    r.destBlend = r.rs[D3DRS_DESTBLEND] = kKindFactors[d3d9state::kBlendOver][1];
    r.rs[D3DRS_ALPHABLENDENABLE] = TRUE;
}

// A batch of one blend kind whose draws are those of `r` blended that way
// (blending travels with each draw: the program's drawing may blend the
// same draws otherwise).
void BlendAs(Record& r, uint32_t kind)
{
    r.rs[D3DRS_ALPHABLENDENABLE] = kind != d3d9state::kBlendOff;
    r.rs[D3DRS_SRCBLEND] = kKindFactors[kind][0];
    r.rs[D3DRS_DESTBLEND] = kKindFactors[kind][1];
    r.blendKinds = 1u << kind;
    r.srcBlend = kind != d3d9state::kBlendOff ? kKindFactors[kind][0] : 0;
    r.destBlend = kind != d3d9state::kBlendOff ? kKindFactors[kind][1] : 0;
    r.state = (r.state & ~(uint64_t{d3d9state::kBlendMask} << d3d9state::kBlendShift)) |
              uint64_t{kind} << d3d9state::kBlendShift;
}

// The stages a record's program runs (as the device counts them).
int UsedStagesOf(const Record& r)
{
    int s = 0;
    while (s < kD3D9Stages && r.tss[s][D3DTSS_COLOROP] != D3DTOP_DISABLE && r.tss[s][D3DTSS_COLOROP] != 0 &&
           r.tss[s][D3DTSS_COLOROP] <= D3DTOP_LERP)
        ++s;
    return s;
}

// A stage of a record that draws from arrays of two kinds, drawing from one
// of them alone (`second`: the second), from one array or two.
void KeepOneKind(Record::Stage& st, bool second, bool twoArrays)
{
    if (second)
        st.first = st.second;
    st.second = {};
    st.slots = twoArrays ? 2 : 1;
    st.count[0] = st.slots;
    st.count[1] = 0;
}

// The draws of a batch of different states (each vertex carrying its
// draw's) may as well come one alone, in a batch of one state: each stage
// drawing from one array of one of the batch's kinds, not fused. Its
// coordinate sets are taken as the first draw's.
template <class Add>
void AddDrawsAlone(const Record& r, Add&& add)
{
    for (int pick = 0; pick < 1 << d3d9state::kStages; ++pick) {
        Record one = r;
        bool fits = true;
        for (int st = 0; st < d3d9state::kStages && fits; ++st) {
            Record::Stage& s = one.stage[st];
            const bool second = ((pick >> st) & 1) != 0;
            if (!s.slots || s.ownKind || (second && !s.count[1]))
                fits = !second;
            else
                KeepOneKind(s, second, false);
        }
        if (!fits)
            continue;
        one.mixed = false;
        one.fused = false;
        one.state &= ~(d3d9state::kFused | uint64_t{d3d9state::kCoordMask} << d3d9state::kFusedCoordShift);
        add(one);
    }
}

}  // namespace

void D3D9Device::DeriveDrawStates(std::deque<DrawStateRecord>& out, D3D9JoinsSought joins) const
{
    out.clear();
    D3D9DrawStateIndex seen;
    // Which layer and which of its batch's arrays the first draw took do
    // not change the state: records differing in those alone are one.
    uint64_t perDraw = 0;
    for (int st = 0; st < d3d9state::kStages; ++st)
        perDraw |= uint64_t{d3d9state::kLayerMask} << d3d9state::kLayerShift[st] |
                   d3d9state::kSlotMask << d3d9state::kSlotShift[st];
    auto add = [&](const DrawStateRecord& r) {
        if (out.size() >= kMostDerived)
            return;
        DrawStateRecord n = r;
        n.state &= ~perDraw;
        LeaveOutWhatCodeIgnores(n);
        if (seen.Add(out, n))
            out.push_back(n);
    };
    // The sampler filters each stage was met with: the program's drawing
    // may sample the same textures another of those ways.
    std::vector<std::array<DWORD, 3>> filters[kD3D9Stages];
    for (const DrawStateRecord& r : D3D9DrawStatesMet())
        for (int st = 0; st < kD3D9Stages; ++st) {
            const std::array<DWORD, 3> f{r.samp[st][D3DSAMP_MAGFILTER], r.samp[st][D3DSAMP_MINFILTER],
                                         r.samp[st][D3DSAMP_MIPFILTER]};
            if (std::find(filters[st].begin(), filters[st].end(), f) == filters[st].end())
                filters[st].push_back(f);
        }
    // The states the program's own drawing met, each also with the draws of
    // a stage from two kinds of array drawing from one of them alone; a
    // pre-transformed batch of a span into the back buffer's format is
    // drawn with the span's depth steps or, out of steps, as made; any of
    // them may come blended in each of the kinds and sampled with each of
    // the filters met.
    const D3DFORMAT backFormat = m_backBuffer ? m_backBuffer->format : D3DFMT_UNKNOWN;
    std::deque<DrawStateRecord> base;
    auto addBase = [&](const DrawStateRecord& r) { base.push_back(r); };
    for (const DrawStateRecord& met : D3D9DrawStatesMet()) {
        if (met.ahead)
            continue;
        DrawStateRecord r = met;
        r.ahead = true;
        KeepWhatBuildsCode(r);
        addBase(r);
        if (r.mixed)
            AddDrawsAlone(r, addBase);
        for (int st = 0; st < d3d9state::kStages; ++st)
            if (r.stage[st].slots && !r.stage[st].ownKind && r.stage[st].count[1])
                for (bool second : {false, true})
                    for (bool twoArrays : {false, true}) {
                        DrawStateRecord one = r;
                        KeepOneKind(one.stage[st], second, twoArrays);
                        addBase(one);
                    }
    }
    const size_t metCount = base.size();
    for (size_t i = 0; i < metCount; ++i) {
        DrawStateRecord r = base[i];
        const bool ownDepth = r.depth != D3DFMT_UNKNOWN && (r.rs[D3DRS_ZENABLE] || r.rs[D3DRS_STENCILENABLE]);
        const bool spans = r.layout.pretransformed && r.layout.positionSize == 4 && r.target == backFormat &&
                           !ownDepth && r.depthPass != 1;
        std::vector<int> passes{r.depthPass};
        if (spans)
            passes = {0, 2};
        for (int pass : passes) {
            r.depthPass = pass;
            for (uint32_t kind = 0; kind <= d3d9state::kBlendKinds; ++kind) {
                DrawStateRecord b = r;
                if (kind < d3d9state::kBlendKinds)
                    BlendAs(b, kind);
                else if (!(r.blendKinds & d3d9state::kOtherBlend))
                    continue;  // its own blend of none of the kinds
                add(b);
                const int used = std::max(1, UsedStagesOf(b));
                for (int st = 0; st < used && st < kD3D9Stages; ++st)
                    for (const auto& f : filters[st]) {
                        DrawStateRecord g = b;
                        g.samp[st][D3DSAMP_MAGFILTER] = f[0];
                        g.samp[st][D3DSAMP_MINFILTER] = f[1];
                        g.samp[st][D3DSAMP_MIPFILTER] = f[2];
                        add(g);
                    }
            }
        }
    }
    // Then the batches the batching may make of two of them (the draws of
    // a second taken into the first's batch; a third kind of draw changes
    // none of what the rasteriser builds its code from that two of the
    // kinds do not). Only records of one bucket join: each is tried with
    // those of its bucket, in the order of the list, so that the states
    // come in the order every pair would give them.
    const size_t met = out.size();
    std::vector<std::pair<uint64_t, size_t>> buckets(met);
    for (size_t i = 0; i < met; ++i)
        buckets[i] = {joins == D3D9JoinsSought::EveryPair ? 0 : JoinBucket(out[i]), i};
    std::sort(buckets.begin(), buckets.end());
    std::vector<size_t> bucketStart(met);  // of each record, where its bucket starts in `buckets`
    for (size_t k = 0; k < met; ++k)
        bucketStart[buckets[k].second] =
            k > 0 && buckets[k - 1].first == buckets[k].first ? bucketStart[buckets[k - 1].second] : k;
    DrawStateRecord joined;
    for (size_t i = 0; i < met && out.size() < kMostDerived; ++i) {
        const uint64_t bucket = buckets[bucketStart[i]].first;
        for (size_t k = bucketStart[i]; k < met && buckets[k].first == bucket && out.size() < kMostDerived; ++k)
            for (bool otherArrays : {false, true})
                if (JoinRecords(out[i], out[buckets[k].second], m_stageSlots, otherArrays, joined))
                    add(joined);
    }
}

namespace {

// The index of the states kept in D3D9DrawStatesMet.
D3D9DrawStateIndex& DrawStatesMetIndex()
{
    static D3D9DrawStateIndex index;
    return index;
}

}  // namespace

std::vector<D3D9DrawStateRecord>& D3D9DrawStatesMet()
{
    static std::vector<D3D9DrawStateRecord> records;
    return records;
}

void D3D9TestForgetDrawStatesMet()
{
    std::vector<D3D9DrawStateRecord>().swap(D3D9DrawStatesMet());
    DrawStatesMetIndex().Clear();
}

std::vector<std::string> D3D9TestDeriveDrawStates(IDirect3DDevice9* device, bool everyPair)
{
    std::vector<std::string> states;
    if (!device)
        return states;
    D3D9LockGuard g(static_cast<D3D9Device*>(device)->Lock());
    std::deque<D3D9DrawStateRecord> derived;
    static_cast<D3D9Device*>(device)->DeriveDrawStates(
        derived, everyPair ? D3D9JoinsSought::EveryPair : D3D9JoinsSought::InBuckets);
    for (const D3D9DrawStateRecord& r : derived)
        states.emplace_back(reinterpret_cast<const char*>(&r), sizeof(r));
    return states;
}

void D3D9Device::KeepDrawState()
{
    // As the states are derived from: what builds code alone.
    DrawStateRecord r = RecordDrawState();
    KeepWhatBuildsCode(r);
    for (int st = 0; st < d3d9state::kStages; ++st)
        r.state &= ~(uint64_t{d3d9state::kLayerMask} << d3d9state::kLayerShift[st] |
                     d3d9state::kSlotMask << d3d9state::kSlotShift[st]);
    std::vector<DrawStateRecord>& met = D3D9DrawStatesMet();
    if (DrawStatesMetIndex().Add(met, r))
        met.push_back(r);
}

bool D3D9Device::DrawRecordAhead(const DrawStateRecord& r)
{
    // The textures of its kinds: arrays of the same sample kinds, a texture
    // of its own of the kind.
    auto arrayOf = [&](const D3D9ArrayClass& k) -> D3D9TextureArray* {
        const uint64_t want = D3D9SampleKind(k);
        for (const auto& a : m_arrays)
            if (a && a->name && D3D9SampleKind(a->kind) == want)
                return a.get();
        return nullptr;
    };
    auto ownOf = [&](uint64_t kind) -> D3D9Texture* {
        for (D3D9Texture* t : m_liveTextures)
            if (!t->InArrayClass() && D3D9SampleKind(t->ArrayKind()) == kind)
                return t;
        return nullptr;
    };
    BatchStage stages[d3d9state::kStages];
    for (int s = 0; s < d3d9state::kStages; ++s) {
        const DrawStateRecord::Stage& st = r.stage[s];
        BatchStage& bs = stages[s];
        if (!st.slots)
            continue;
        if (st.ownKind) {
            D3D9Texture* t = ownOf(st.ownKind);
            if (!t)
                return false;
            bs.name[0] = t->GlName();
            bs.kind = st.ownKind;
            bs.slots = 1;
            bs.count[0] = 1;
            continue;
        }
        D3D9TextureArray* a = arrayOf(st.first);
        D3D9TextureArray* b = st.count[1] ? arrayOf(st.second) : nullptr;
        if (!a || (st.count[1] && !b))
            return false;
        for (int i = 0; i < st.count[0] && i < d3d9state::kSlots; ++i)
            bs.name[i] = a->name, bs.array[i] = a;
        for (int i = 0; i < st.count[1] && kHalfSlots + i < d3d9state::kSlots; ++i)
            bs.name[kHalfSlots + i] = b->name, bs.array[kHalfSlots + i] = b;
        bs.slots = st.slots;
        bs.count[0] = st.count[0];
        bs.count[1] = st.count[1];
    }
    IDirect3DBaseTexture9* units[kD3D9Stages] = {};
    for (int s = d3d9state::kStages; s < kD3D9Stages; ++s) {
        if (!r.unitBound[s])
            continue;
        const uint64_t want = D3D9SampleKind(r.unit[s]);
        for (D3D9Texture* t : m_liveTextures)
            if (t->InArrayClass() == r.unitInArray[s] && D3D9SampleKind(t->ArrayKind()) == want) {
                units[s] = t;
                break;
            }
        if (!units[s])
            return false;
    }
    auto* target = static_cast<D3D9Surface*>(AheadSurface(r.target, false));
    auto* depth = r.depth != D3DFMT_UNKNOWN ? static_cast<D3D9Surface*>(AheadSurface(r.depth, true)) : nullptr;
    if (!target || (r.depth != D3DFMT_UNKNOWN && !depth))
        return false;

    // The device's state aside (the lights too: the record's count of
    // them, white and along +z, stand in for them).
    std::unordered_map<DWORD, LightSlot> lights;
    lights.swap(m_lights);
    for (int i = 0; i < r.lights; ++i) {
        LightSlot& slot = m_lights[static_cast<DWORD>(i)];
        slot.light = D3DLIGHT9{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        slot.enabled = TRUE;
    }
    SpanBatch saved;
    TakeBatchState(saved);
    IDirect3DBaseTexture9* textures[kD3D9Stages];
    std::copy(std::begin(m_textures), std::end(m_textures), textures);
    D3D9Surface* const liveTarget = m_renderTarget;
    D3D9Surface* const liveDepth = m_depthStencil;
    const int livePass = m_depthPass;
    std::vector<BYTE> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint64_t> states;
    vertices.swap(m_batchVertices);
    indices.swap(m_batchIndices);
    states.swap(m_batchStates);

    // The record's state, and three vertices at one point.
    D3D9CopyTable(m_rs, r.rs);
    D3D9CopyTable(m_tss, r.tss);
    D3D9CopyTable(m_samp, r.samp);
    m_viewport = D3DVIEWPORT9{0, 0, kAheadSide, kAheadSide, 0.0f, 1.0f};
    m_scissor = RECT{0, 0, static_cast<LONG>(kAheadSide), static_cast<LONG>(kAheadSide)};
    m_batchMode = static_cast<Mode>(r.mode);
    m_batchFvf = r.fvf;
    m_batchLayout = r.layout;
    m_batchStride = r.stride;
    m_batchVertexCount = 3;
    std::copy(std::begin(stages), std::end(stages), std::begin(m_batchStage));
    m_batchState = r.state;
    m_batchMixed = r.mixed;
    m_batchFused = r.fused;
    m_batchBlendKinds = r.blendKinds;
    m_batchSrcBlend = r.srcBlend;
    m_batchDestBlend = r.destBlend;
    m_depthPass = r.depthPass;
    m_renderTarget = target;
    m_depthStencil = depth;
    for (int s = d3d9state::kStages; s < kD3D9Stages; ++s)
        m_textures[s] = units[s];
    m_batchVertices.assign(size_t{3} * r.stride, 0);
    if (r.layout.pretransformed && r.layout.positionSize == 4) {
        const float one = 1.0f;
        for (size_t v = 0; v < 3; ++v)
            std::memcpy(m_batchVertices.data() + v * r.stride + 3 * sizeof(float), &one, sizeof(one));
    }
    m_batchIndices = m_batchMode == Mode::Points ? std::vector<uint32_t>{0}
                     : m_batchMode == Mode::Lines ? std::vector<uint32_t>{0, 1}
                                             : std::vector<uint32_t>{0, 1, 2};
    if (r.mixed)
        m_batchStates.assign(3, r.state);
    m_dirty |= DirtyTarget | DirtyFixed | DirtyProgram | DirtyTextures;
    ++m_uniformSerial;
    m_boundFvf = ~0u;

    ApplyState();
    const bool fresh = m_currentProgram && m_currentProgram->program && !m_rasteriserStates.count(RasteriserStateKey());
    if (fresh) {
        m_drawingAhead = true;
        DrawBatch();
        m_drawingAhead = false;
    }

    // Back as it was.
    m_lights.swap(lights);
    PutBatchState(saved);
    std::copy(std::begin(textures), std::end(textures), std::begin(m_textures));
    m_renderTarget = liveTarget;
    m_depthStencil = liveDepth;
    m_depthPass = livePass;
    vertices.swap(m_batchVertices);
    indices.swap(m_batchIndices);
    states.swap(m_batchStates);
    m_dirty |= DirtyTarget | DirtyFixed | DirtyProgram | DirtyTextures;
    ++m_uniformSerial;
    m_boundFvf = ~0u;
    m_appliedBlend = ~0ull;
    m_appliedProgramBits = ~0u;
    return fresh;
}

size_t D3D9Device::DrawStatesAhead(size_t most, size_t* drawn)
{
    FlushBatch();
    if (!m_aheadDerived) {
        DeriveDrawStates(m_aheadStates, D3D9JoinsSought::InBuckets);
        m_aheadNext = 0;
        m_aheadDerived = true;
    }
    size_t made = 0;
    for (; m_aheadNext < m_aheadStates.size() && made < most; ++m_aheadNext)
        made += DrawRecordAhead(m_aheadStates[m_aheadNext]);
    if (drawn)
        *drawn = made;
    return m_aheadStates.size() - m_aheadNext;
}

void D3D9Device::EndDrawStatesAhead()
{
    FlushBatch();
    std::deque<DrawStateRecord>().swap(m_aheadStates);
    m_aheadNext = 0;
    m_aheadDerived = false;
    ReleaseAheadTargets();
    const uint64_t key = (uint64_t{kAheadSide} << 32) | kAheadSide;
    auto it = m_spanDepth.find(key);
    if (it != m_spanDepth.end()) {
        DropFramebuffersUsing(it->second);
        glDeleteRenderbuffers(1, &it->second);
        m_spanDepth.erase(it);
    }
}

size_t D3D9DrawStatesAhead(IDirect3DDevice9* device, size_t most, size_t* drawn)
{
    if (drawn)
        *drawn = 0;
    if (!device || !D3D9OnDeviceThread(device))
        return 0;
    D3D9LockGuard g(static_cast<D3D9Device*>(device)->Lock());
    return static_cast<D3D9Device*>(device)->DrawStatesAhead(most, drawn);
}

void D3D9EndDrawStatesAhead(IDirect3DDevice9* device)
{
    if (!device || !D3D9OnDeviceThread(device))
        return;
    D3D9LockGuard g(static_cast<D3D9Device*>(device)->Lock());
    static_cast<D3D9Device*>(device)->EndDrawStatesAhead();
}
