// The fourteen tunes of the sound bank, composed here: each tune is a chord
// progression in a key, a melody built from a two-bar motif that is
// repeated and re-harmonised over the chords, a bass line, a pad, broken
// chords and (for the livelier ones) a drum kit, in sections A A B A with an
// intro and an ending, rendered with a light room reverb.
#include <algorithm>
#include <cmath>
#include <vector>

#include "datagen/gen_sounds.h"

using namespace synth;

namespace {

enum class Lead { Pulse, Bell, Flute, Pluck, Brass };

struct TuneStyle {
    int id;
    float bpm;
    int key;          // MIDI note of the tonic (octave 4 region)
    bool minor;
    int chordsA[4];   // scale degrees 0..6, one chord a bar
    int chordsB[4];
    int drums;        // 0 none, 1 light, 2 full
    Lead lead;
    float seconds;    // length aimed at
    uint32_t seed;
};

// 159 title, 160 the run, 161 staff roll, 172 event card; the others are
// the months' tunes and one more of the play list.
const TuneStyle kTunes[] = {
    {159, 96.0f, 62, false, {0, 4, 5, 3}, {1, 4, 0, 5}, 1, Lead::Bell, 48.0f, 159},
    {160, 118.0f, 65, false, {0, 5, 1, 4}, {3, 4, 2, 5}, 2, Lead::Pulse, 150.0f, 160},
    {161, 76.0f, 67, false, {0, 2, 3, 4}, {5, 3, 0, 4}, 0, Lead::Flute, 60.0f, 161},
    {162, 104.0f, 60, false, {0, 3, 4, 0}, {5, 1, 4, 0}, 1, Lead::Pluck, 40.0f, 162},
    {163, 92.0f, 57, true, {0, 3, 6, 2}, {5, 6, 0, 0}, 1, Lead::Flute, 40.0f, 163},
    {164, 110.0f, 63, false, {0, 5, 3, 4}, {3, 0, 1, 4}, 2, Lead::Bell, 40.0f, 164},
    {165, 100.0f, 67, false, {0, 4, 5, 2}, {3, 0, 3, 4}, 1, Lead::Pluck, 40.0f, 165},
    {166, 84.0f, 62, true, {0, 5, 2, 6}, {3, 0, 4, 0}, 0, Lead::Bell, 40.0f, 166},
    {167, 96.0f, 64, true, {0, 3, 4, 0}, {5, 2, 6, 4}, 1, Lead::Flute, 40.0f, 167},
    {168, 124.0f, 57, false, {0, 3, 5, 4}, {1, 4, 0, 0}, 2, Lead::Pulse, 40.0f, 168},
    {169, 88.0f, 65, false, {0, 2, 5, 3}, {1, 4, 0, 0}, 0, Lead::Bell, 40.0f, 169},
    {170, 100.0f, 58, false, {0, 5, 3, 4}, {1, 2, 3, 4}, 1, Lead::Flute, 40.0f, 170},
    {171, 112.0f, 60, false, {0, 4, 5, 3}, {3, 4, 0, 0}, 2, Lead::Pulse, 60.0f, 171},
    {172, 120.0f, 60, false, {0, 3, 4, 0}, {3, 4, 0, 0}, 2, Lead::Brass, 20.0f, 172},
};

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// A note of the scale: degree (any integer, octaves wrap) to MIDI number.
int ScaleNote(const TuneStyle& t, int degree)
{
    const int* scale = t.minor ? kMinor : kMajor;
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return t.key + 12 * octave + scale[degree - 7 * octave];
}

// ---- Instruments --------------------------------------------------------------------------------------

Signal LeadNote(Lead lead, float hz, float held)
{
    const float release = lead == Lead::Bell || lead == Lead::Pluck ? 0.6f : 0.12f;
    Signal s(static_cast<size_t>(Samples(held + release)));
    OnePole lp;
    lp.SetLowPass(lead == Lead::Brass ? 2400.0f : 3000.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float vibrato = 1.0f + 0.004f * Sine(5.5f * t) * std::min(1.0f, t * 2.0f);
        phase += hz * vibrato / kRate;
        float v = 0.0f;
        switch (lead) {
        case Lead::Pulse:
            v = lp.LowPass(Square(phase, 0.3f)) * 0.5f * Adsr(t, held, 0.01f, 0.1f, 0.7f, release);
            break;
        case Lead::Bell:  // two-operator FM, an electric-piano bell
            v = std::sin(kTwoPi * phase + 1.8f * std::exp(-t * 3.0f) * Sine(2.0f * phase)) *
                std::exp(-t * 1.8f) * std::min(1.0f, t * 200.0f) * (t < held ? 1.0f : std::exp(-(t - held) * 6.0f));
            break;
        case Lead::Flute:
            v = (Sine(phase) + 0.15f * Sine(2.0f * phase)) * Adsr(t, held, 0.06f, 0.1f, 0.85f, release);
            break;
        case Lead::Pluck:
            v = (Triangle(phase) * 0.7f + 0.3f * Sine(2.0f * phase)) * std::exp(-t * 4.0f) * std::min(1.0f, t * 300.0f);
            break;
        case Lead::Brass:
            v = lp.LowPass(Saw(phase)) * 0.6f * Adsr(t, held, 0.04f, 0.1f, 0.8f, release);
            break;
        }
        s[i] = v;
    }
    return s;
}

Signal PadChord(const std::vector<float>& hz, float held)
{
    Signal s(static_cast<size_t>(Samples(held + 0.5f)));
    for (float f : hz) {
        OnePole lp;
        lp.SetLowPass(1200.0f);
        float p1 = 0.0f, p2 = 0.3f;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            p1 += f * 1.003f / kRate;
            p2 += f * 0.997f / kRate;
            s[i] += lp.LowPass(Saw(p1) + Saw(p2)) * 0.25f * Adsr(t, held, 0.4f, 0.2f, 0.8f, 0.5f);
        }
    }
    return s;
}

Signal BassNote(float hz, float held)
{
    Signal s(static_cast<size_t>(Samples(held + 0.08f)));
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        phase += hz / kRate;
        s[i] = (Triangle(phase) + 0.25f * Square(phase)) * Adsr(t, held, 0.005f, 0.15f, 0.6f, 0.08f);
    }
    return s;
}

Signal Kick()
{
    Signal s(static_cast<size_t>(Samples(0.3f)));
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        phase += (45.0f + 90.0f * std::exp(-t * 30.0f)) / kRate;
        s[i] = Sine(phase) * std::exp(-t * 9.0f);
    }
    return s;
}

Signal Snare(uint32_t seed)
{
    Signal s(static_cast<size_t>(Samples(0.2f)));
    Noise n(seed);
    BandPass bp;
    bp.Set(1800.0f, 0.8f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        s[i] = (bp.Process(n.Next()) * 1.5f + 0.4f * Sine(185.0f * t)) * std::exp(-t * 18.0f);
    }
    return s;
}

Signal Hat(uint32_t seed)
{
    Signal s(static_cast<size_t>(Samples(0.05f)));
    Noise n(seed);
    OnePole lp;
    lp.SetLowPass(6000.0f);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = lp.HighPass(n.Next()) * std::exp(-static_cast<float>(i) / kRate * 60.0f);
    return s;
}

// ---- Composition --------------------------------------------------------------------------------------

struct Note {
    float beat;    // start, in beats from the tune's start
    float length;  // beats
    int pitch;     // MIDI
};

// Rhythms of a two-bar motif on an eighth-note grid (start, length in eighths).
const int kRhythms[4][8][2] = {
    {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 3}, {11, 1}, {12, 4}},
    {{0, 3}, {3, 1}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {-1, 0}},
    {{0, 1}, {1, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 2}, {8, 4}, {12, 4}},
    {{0, 2}, {2, 2}, {4, 3}, {7, 1}, {8, 2}, {10, 1}, {11, 1}, {12, 4}},
};

// The chord tone nearest to `pitch` (root, third, fifth of `degree`).
int NearestChordTone(const TuneStyle& t, int degree, int pitch)
{
    int best = pitch, bestDistance = 99;
    for (int octave = -2; octave <= 2; ++octave)
        for (int k = 0; k < 3; ++k) {
            const int p = ScaleNote(t, degree + 2 * k) + 12 * octave;
            const int d = std::abs(p - pitch);
            if (d < bestDistance) {
                best = p;
                bestDistance = d;
            }
        }
    return best;
}

// A two-bar motif: scale steps from a starting degree, mostly stepwise.
std::vector<int> MakeMotif(Noise& rng, int count)
{
    std::vector<int> steps;
    int at = 0;
    for (int i = 0; i < count; ++i) {
        steps.push_back(at);
        const float r = rng.Uniform();
        at += r < 0.35f ? 1 : r < 0.7f ? -1 : r < 0.85f ? 2 : -2;
        at = std::clamp(at, -4, 5);
    }
    return steps;
}

// Eight bars of melody over a four-chord progression played twice; the
// second half answers the first, ending on the tonic when `cadence`.
void AddPhrase(const TuneStyle& t, const int chords[4], Noise& rng, float startBeat, bool cadence,
               std::vector<Note>& melody, int rhythm)
{
    const auto& rh = kRhythms[rhythm];
    int count = 0;
    while (count < 8 && rh[count][0] >= 0)
        ++count;
    const std::vector<int> motif = MakeMotif(rng, count);
    for (int half = 0; half < 4; ++half) {  // four two-bar pieces
        const int base = 7 + (half == 2 ? 2 : 0);  // the third piece climbs a little
        for (int i = 0; i < count; ++i) {
            const float beat = startBeat + 8.0f * half + rh[i][0] * 0.5f;
            const int bar = (half * 2 + (rh[i][0] >= 8 ? 1 : 0)) % 4;
            int pitch = ScaleNote(t, base + motif[i]);
            // Strong beats land on chord tones.
            if (rh[i][0] % 4 == 0)
                pitch = NearestChordTone(t, chords[bar], pitch);
            float length = rh[i][1] * 0.5f;
            if (half == 3 && i == count - 1) {
                pitch = cadence ? NearestChordTone(t, 0, pitch) : NearestChordTone(t, chords[bar], pitch);
                length = 2.0f;
            }
            melody.push_back({beat, length * 0.95f, pitch});
        }
    }
}

// Bass, pad, broken chords and drums under eight bars of a progression.
void AddAccompaniment(const TuneStyle& t, const int chords[4], float startBeat, float beatSeconds, Signal& out,
                      bool withDrums, uint32_t seed)
{
    for (int bar = 0; bar < 8; ++bar) {
        const int degree = chords[bar % 4];
        const float barBeat = startBeat + 4.0f * bar;
        const size_t at = static_cast<size_t>(Samples(barBeat * beatSeconds));
        // Pad: the triad held for the bar.
        std::vector<float> triad;
        for (int k = 0; k < 3; ++k)
            triad.push_back(NoteHz(static_cast<float>(ScaleNote(t, degree + 2 * k))));
        MixInto(out, PadChord(triad, 4.0f * beatSeconds), at, 0.10f);
        // Bass: root on 1 and 3, fifth on the last eighth.
        const float root = NoteHz(static_cast<float>(ScaleNote(t, degree) - 24));
        const float fifth = NoteHz(static_cast<float>(ScaleNote(t, degree + 4) - 24));
        MixInto(out, BassNote(root, 1.4f * beatSeconds), at, 0.32f);
        MixInto(out, BassNote(root, 1.4f * beatSeconds), at + static_cast<size_t>(Samples(2.0f * beatSeconds)), 0.3f);
        MixInto(out, BassNote(fifth, 0.4f * beatSeconds), at + static_cast<size_t>(Samples(3.5f * beatSeconds)),
                0.25f);
        // Broken chords in eighths, an octave up.
        for (int e = 0; e < 8; ++e) {
            const int tone = ScaleNote(t, degree + 2 * (e % 3)) + 12;
            MixInto(out, LeadNote(Lead::Pluck, NoteHz(static_cast<float>(tone)), 0.4f * beatSeconds),
                    at + static_cast<size_t>(Samples(e * 0.5f * beatSeconds)), 0.05f);
        }
        if (!withDrums || t.drums == 0)
            continue;
        for (int b = 0; b < 4; ++b) {
            const size_t beatAt = at + static_cast<size_t>(Samples(b * beatSeconds));
            if (b % 2 == 0)
                MixInto(out, Kick(), beatAt, 0.45f);
            else
                MixInto(out, Snare(seed + bar * 4 + b), beatAt, t.drums == 2 ? 0.25f : 0.12f);
            if (t.drums == 2)
                for (int h = 0; h < 2; ++h)
                    MixInto(out, Hat(seed + 100 + bar * 8 + b * 2 + h),
                            beatAt + static_cast<size_t>(Samples(h * 0.5f * beatSeconds)), 0.08f);
        }
    }
}

const TuneStyle* FindTune(int id)
{
    for (const TuneStyle& t : kTunes)
        if (t.id == id)
            return &t;
    return nullptr;
}

}  // namespace

Signal ComposeTune(int id)
{
    const TuneStyle* style = FindTune(id);
    if (!style)
        return Signal(static_cast<size_t>(Samples(1.0f)), 0.0f);
    const TuneStyle& t = *style;
    const float beatSeconds = 60.0f / t.bpm;
    const float sectionSeconds = 32.0f * beatSeconds;  // eight bars
    Noise rng(t.seed * 7919u + 13u);
    Signal out;
    std::vector<Note> melody;

    // Intro: four bars of the A chords without melody.
    const int introChords[4] = {t.chordsA[0], t.chordsA[1], t.chordsA[2], t.chordsA[3]};
    float beat = 0.0f;
    {
        Signal intro;
        AddAccompaniment(t, introChords, 0.0f, beatSeconds, intro, false, t.seed);
        intro.resize(static_cast<size_t>(Samples(16.0f * beatSeconds)), 0.0f);  // half of it: four bars
        MixInto(out, intro, 0);
        beat = 16.0f;
    }
    // Sections A A B A ... until the length is reached, then an ending chord.
    const int rhythmA = static_cast<int>(rng.Uniform() * 4) % 4;
    const int rhythmB = (rhythmA + 1 + static_cast<int>(rng.Uniform() * 3)) % 4;
    const uint32_t motifSeedA = t.seed * 31u + 1u;
    const uint32_t motifSeedB = t.seed * 31u + 2u;
    const char* const pattern = "AABA";
    const int sections = std::max(1, static_cast<int>((t.seconds - 16.0f * beatSeconds) / sectionSeconds));
    for (int k = 0; k < sections; ++k) {
        const bool isB = pattern[k % 4] == 'B';
        const int* chords = isB ? t.chordsB : t.chordsA;
        // The A motif comes back the same each time, so the tune is
        // recognisable; every second round of A ends on the tonic.
        Noise motifRng(isB ? motifSeedB + static_cast<uint32_t>(k / 4) : motifSeedA);
        AddPhrase(t, chords, motifRng, beat, !isB, melody, isB ? rhythmB : rhythmA);
        AddAccompaniment(t, chords, beat, beatSeconds, out, !(k == 0 && t.drums == 1), t.seed + static_cast<uint32_t>(k));
        beat += 32.0f;
    }
    // Ending: the tonic chord held, the melody on the tonic.
    const size_t endAt = static_cast<size_t>(Samples(beat * beatSeconds));
    std::vector<float> tonic;
    for (int k = 0; k < 3; ++k)
        tonic.push_back(NoteHz(static_cast<float>(ScaleNote(t, 2 * k))));
    MixInto(out, PadChord(tonic, 4.0f * beatSeconds), endAt, 0.14f);
    MixInto(out, BassNote(NoteHz(static_cast<float>(t.key - 24)), 3.0f * beatSeconds), endAt, 0.35f);
    melody.push_back({beat, 3.5f, t.key + 12});

    for (const Note& n : melody)
        MixInto(out, LeadNote(t.lead, NoteHz(static_cast<float>(n.pitch)), n.length * beatSeconds),
                static_cast<size_t>(Samples(n.beat * beatSeconds)), 0.28f);
    Reverb(out, 0.3f, 0.045f);
    FadeEnds(out, 0.02f, 1.5f);
    return out;
}
