#include "datagen/gen_sounds.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/system/path.h"
#include "sound/sound_table.h"
#include "sound/wave_archive.h"

using namespace synth;

namespace {

// ---- Building blocks --------------------------------------------------------------------------------

// A struck bell: inharmonic partials, each decaying at its own rate.
Signal Bell(float hz, float seconds, float brightness = 1.0f)
{
    static const float ratios[5] = {1.0f, 2.0f, 2.76f, 5.40f, 8.93f};
    static const float gains[5] = {1.0f, 0.5f, 0.35f, 0.2f, 0.1f};
    Signal s(static_cast<size_t>(Samples(seconds)));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0.0f;
        for (int p = 0; p < 5; ++p)
            v += gains[p] * (p ? brightness : 1.0f) * Sine(hz * ratios[p] * t) * std::exp(-t * (2.0f + 3.0f * p));
        s[i] = v * std::min(1.0f, t * 400.0f);
    }
    return s;
}

// A soft electronic chime of one note (sine with an octave, fast attack).
Signal Chime(float hz, float seconds)
{
    Signal s(static_cast<size_t>(Samples(seconds)));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        s[i] = (Sine(hz * t) + 0.3f * Sine(2.0f * hz * t) + 0.1f * Sine(3.0f * hz * t)) * std::exp(-t * 3.0f) *
               std::min(1.0f, t * 300.0f);
    }
    return s;
}

// A glass chime of one note: near-harmonic partials (none above 10 kHz),
// the upper ones dying first, with a 3 ms attack.
Signal GlassNote(float hz, float seconds)
{
    static const float ratios[4] = {1.0f, 2.0f, 3.0f, 4.16f};
    static const float gains[4] = {1.0f, 0.35f, 0.12f, 0.05f};
    static const float decays[4] = {2.2f, 4.0f, 6.0f, 9.0f};
    Signal s(static_cast<size_t>(Samples(seconds)));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0.0f;
        for (int p = 0; p < 4; ++p)
            if (hz * ratios[p] < 10000.0f)
                v += gains[p] * Sine(hz * ratios[p] * t) * std::exp(-t * decays[p]);
        s[i] = v * std::min(1.0f, t / 0.003f);
    }
    return s;
}

// The chime of the title card and of a window opening: D, A and the high D
// struck one after another in the title tune's key, in a small room.
Signal TitleChime()
{
    Signal s;
    MixInto(s, GlassNote(NoteHz(86.0f), 2.0f), 0, 0.6f);
    MixInto(s, GlassNote(NoteHz(93.0f), 1.9f), static_cast<size_t>(Samples(0.09f)), 0.5f);
    MixInto(s, GlassNote(NoteHz(98.0f), 1.8f), static_cast<size_t>(Samples(0.18f)), 0.3f);
    Reverb(s, 0.35f, 0.06f);
    FadeEnds(s, 0.0f, 0.4f);
    return s;
}

// Notes one after another (MIDI numbers), each `step` seconds apart.
Signal Melody(std::initializer_list<float> notes, float step, float ring, bool bell)
{
    Signal out;
    size_t at = 0;
    for (float n : notes) {
        if (n > 0)
            MixInto(out, bell ? Bell(NoteHz(n), ring, 0.6f) : Chime(NoteHz(n), ring), at, 0.5f);
        at += static_cast<size_t>(Samples(step));
    }
    return out;
}

// A tone gliding from f0 to f1 with an envelope, in a chosen waveform.
enum class Wave { Sine, Square, Saw, Triangle };
Signal Glide(float f0, float f1, float seconds, Wave wave, float attack, float release)
{
    Signal s(static_cast<size_t>(Samples(seconds)));
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float f = f0 + (f1 - f0) * (t / seconds);
        phase += f / kRate;
        float v = 0.0f;
        switch (wave) {
        case Wave::Sine: v = Sine(phase); break;
        case Wave::Square: v = Square(phase) * 0.5f; break;
        case Wave::Saw: v = Saw(phase) * 0.5f; break;
        case Wave::Triangle: v = Triangle(phase); break;
        }
        s[i] = v * Adsr(t, seconds - release, attack, 0.01f, 1.0f, release);
    }
    return s;
}

// Noise through a band-pass with an exponential decay.
Signal NoiseBurst(float seconds, float centreHz, float q, float decay, uint32_t seed, float attack = 0.002f)
{
    Signal s(static_cast<size_t>(Samples(seconds)));
    Noise n(seed);
    BandPass bp;
    bp.Set(centreHz, q);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        s[i] = bp.Process(n.Next()) * std::exp(-t * decay) * std::min(1.0f, t / attack);
    }
    return s;
}

// Low rumble: noise through a low-pass.
Signal Rumble(float seconds, float cutoff, uint32_t seed)
{
    Signal s(static_cast<size_t>(Samples(seconds)));
    Noise n(seed);
    OnePole a, b;
    a.SetLowPass(cutoff);
    b.SetLowPass(cutoff);
    for (float& x : s)
        x = b.LowPass(a.LowPass(n.Next())) * 4.0f;
    return s;
}

// A frequency with a whole number of cycles in `samples`.
float WholeCycles(float hz, size_t samples)
{
    const float cycles = std::max(1.0f, std::round(hz * samples / kRate));
    return cycles * kRate / samples;
}

// A loop of `length` samples from a periodic render of three lengths: the
// middle period (steady state) with the third cross-faded into its start.
Signal SteadyLoop(const Signal& threePeriods, size_t length)
{
    Signal middle(threePeriods.begin() + static_cast<std::ptrdiff_t>(length), threePeriods.end());
    return MakeLoop(middle, length, length / 4);
}

// ---- Interface sounds (ids 0..10) -----------------------------------------------------------------------

Signal UiSound(int id)
{
    switch (id) {
    case 0: return NoiseBurst(0.03f, 3000.0f, 2.0f, 200.0f, 11);                        // click
    case 1: {                                                                            // button: two blips
        Signal s = Glide(880, 880, 0.05f, Wave::Triangle, 0.002f, 0.02f);
        MixInto(s, Glide(1320, 1320, 0.06f, Wave::Triangle, 0.002f, 0.03f), static_cast<size_t>(Samples(0.05f)));
        return s;
    }
    case 2: return Glide(700, 350, 0.18f, Wave::Triangle, 0.005f, 0.08f);                // cancel: falling blip
    case 3: return Melody({84, 79}, 0.16f, 0.9f, false);                                 // message: soft ding-dong
    case 4: return Glide(300, 1200, 0.22f, Wave::Sine, 0.01f, 0.1f);                      // panel opens
    case 5: return Glide(1200, 300, 0.22f, Wave::Sine, 0.01f, 0.1f);                      // panel closes
    case 6: {                                                                            // error buzz
        Signal s = Glide(140, 140, 0.3f, Wave::Square, 0.005f, 0.05f);
        MixInto(s, Glide(147, 147, 0.3f, Wave::Square, 0.005f, 0.05f), 0);
        return s;
    }
    case 7: {                                                                            // coins: bright ding
        Signal s = Bell(2093, 0.8f, 1.2f);
        MixInto(s, Bell(2637, 0.7f, 1.2f), static_cast<size_t>(Samples(0.07f)), 0.7f);
        return s;
    }
    case 8: {                                                                            // shutter
        Signal s = NoiseBurst(0.04f, 2500.0f, 1.0f, 80.0f, 8);
        MixInto(s, NoiseBurst(0.05f, 1800.0f, 1.0f, 80.0f, 9), static_cast<size_t>(Samples(0.08f)));
        return s;
    }
    case 9: return Melody({72, 76, 79, 84}, 0.09f, 0.8f, false);                          // confirm arpeggio
    default: {                                                                           // alert: double beep
        Signal s = Glide(1000, 1000, 0.1f, Wave::Square, 0.003f, 0.02f);
        MixInto(s, Glide(1000, 1000, 0.1f, Wave::Square, 0.003f, 0.02f), static_cast<size_t>(Samples(0.16f)));
        return s;
    }
    }
}

// ---- City sounds (ids 11..24) ---------------------------------------------------------------------------

Signal CitySound(int id)
{
    switch (id) {
    case 11: {  // city traffic: a low rumble with passing swells, looping
        const size_t len = static_cast<size_t>(Samples(6.0f));
        Signal s = Rumble(9.0f, 250.0f, 1101);
        Noise n(1102);
        for (int k = 0; k < 6; ++k)
            MixInto(s, NoiseBurst(2.0f, 500.0f + 300.0f * n.Uniform(), 0.7f, 1.2f, 1103 + k, 0.8f),
                    static_cast<size_t>(Samples(1.4f * k)), 0.6f);
        return MakeLoop(s, len, static_cast<size_t>(Samples(1.0f)));
    }
    case 12: {  // downtown bustle: a murmur of voices and footsteps over traffic, looping
        const size_t len = static_cast<size_t>(Samples(4.0f));
        Signal s(static_cast<size_t>(Samples(5.0f)));
        Noise n(1201);
        BandPass voice;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            voice.Set(350.0f + 150.0f * Sine(t * 3.1f) + 80.0f * Sine(t * 7.7f), 2.5f);
            s[i] = voice.Process(n.Next()) * (0.6f + 0.3f * Sine(t * 2.3f) + 0.1f * Sine(t * 5.9f));
        }
        MixInto(s, Rumble(5.0f, 180.0f, 1202), 0, 0.5f);
        for (int k = 0; k < 14; ++k)
            MixInto(s, NoiseBurst(0.04f, 1400.0f, 2.0f, 90.0f, 1203 + (k % 2)),
                    static_cast<size_t>(Samples(0.33f * k + 0.05f * (k % 3))), 0.25f);
        return MakeLoop(s, len, static_cast<size_t>(Samples(0.8f)));
    }
    case 13: {  // car horn: two detuned squares
        Signal s = Glide(415, 415, 0.45f, Wave::Square, 0.01f, 0.05f);
        MixInto(s, Glide(523, 523, 0.45f, Wave::Square, 0.01f, 0.05f), 0);
        return s;
    }
    case 14: {  // dog bark: two formant bursts
        Signal s = NoiseBurst(0.15f, 700.0f, 3.0f, 20.0f, 1401, 0.01f);
        MixInto(s, Glide(320, 220, 0.15f, Wave::Saw, 0.01f, 0.08f), 0, 0.6f);
        const Signal once = s;
        MixInto(s, once, static_cast<size_t>(Samples(0.3f)));
        return s;
    }
    case 15: return Melody({100, 100}, 0.12f, 0.7f, true);                               // bicycle bell
    case 16: {  // building site: hammer blows
        Signal s;
        for (int k = 0; k < 5; ++k)
            MixInto(s, NoiseBurst(0.25f, 1500.0f, 4.0f, 25.0f, 1601 + k), static_cast<size_t>(Samples(0.45f * k)));
        return s;
    }
    case 17: {  // siren wailing up and down
        Signal s(static_cast<size_t>(Samples(3.0f)));
        float phase = 0.0f;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += (700.0f + 250.0f * Sine(t * 0.5f)) / kRate;
            s[i] = Triangle(phase) * std::min(1.0f, t * 5.0f) * std::min(1.0f, (3.0f - t) * 5.0f);
        }
        return s;
    }
    case 18: {  // small birds chirping
        Signal s;
        for (int k = 0; k < 7; ++k)
            MixInto(s, Glide(2800 + 200 * (k % 3), 3600 + 300 * (k % 2), 0.07f, Wave::Sine, 0.005f, 0.03f),
                    static_cast<size_t>(Samples(0.13f * k + (k > 3 ? 0.3f : 0.0f))), 0.6f);
        return s;
    }
    case 19: return Melody({67, 0, 67}, 0.9f, 2.5f, true);                               // clock tower bell
    case 20: return Glide(600, 620, 1.6f, Wave::Saw, 0.1f, 0.4f);                         // factory whistle
    case 21: {  // motorbike passing: an engine buzz rising then falling as it goes by
        Signal s(static_cast<size_t>(Samples(2.4f)));
        float phase = 0.0f;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += (95.0f + 25.0f * std::tanh((1.2f - t) * 3.0f)) / kRate;
            const float near = std::exp(-(t - 1.2f) * (t - 1.2f) * 2.0f);
            s[i] = (Saw(phase) * 0.5f + 0.3f * Square(phase * 2.0f) * 0.5f) * near;
        }
        return s;
    }
    case 22: return Melody({76, 72, 74, 67, 0, 67, 74, 76, 72}, 0.45f, 1.2f, true);       // school chime
    case 23: return Melody({72, 76, 74, 67, 0, 67, 74, 76, 72}, 0.45f, 1.2f, true);       // school chime, other phrase
    default: return Bell(98.0f, 4.0f, 0.7f);                                              // temple gong
    }
}

// ---- Trains (ids 25..82, and their fast twins 83..140) ----------------------------------------------------

// Character of the five train groups.
struct TrainVoice {
    float motorLow, motorHigh;  // whine range, Hz
    Wave wave;
    float rumbleCut;            // rumble low-pass, Hz
    float joint;                // seconds between rail joints at running speed
    bool chuff;                 // steam: chuffs instead of a whine
};
const TrainVoice kTrainVoices[5] = {
    {380.0f, 1150.0f, Wave::Square, 300.0f, 0.75f, false},  // electric commuter
    {520.0f, 1500.0f, Wave::Sine, 380.0f, 0.55f, false},    // express
    {55.0f, 95.0f, Wave::Saw, 220.0f, 0.8f, false},         // diesel
    {0.0f, 0.0f, Wave::Saw, 260.0f, 0.85f, true},           // steam
    {45.0f, 70.0f, Wave::Saw, 160.0f, 0.95f, false},        // freight
};

// The two-axle clack of a bogie over a rail joint.
void AddClacks(Signal& s, size_t at, uint32_t seed, float gain)
{
    MixInto(s, NoiseBurst(0.06f, 1800.0f, 2.0f, 70.0f, seed), at, gain);
    MixInto(s, NoiseBurst(0.06f, 1600.0f, 2.0f, 70.0f, seed + 1), at + static_cast<size_t>(Samples(0.11f)), gain);
}

Signal TrainStart(const TrainVoice& v, int slot, float tempo)
{
    const float seconds = 3.5f * tempo;
    const float detune = 1.0f + 0.04f * slot;
    Signal s = Rumble(seconds, v.rumbleCut, 2500 + slot);
    if (v.chuff) {
        for (int k = 0; k < 12; ++k) {
            const float t = seconds * (1.0f - std::sqrt(1.0f - k / 12.0f));
            MixInto(s, NoiseBurst(0.18f, 900.0f * detune, 1.2f, 14.0f, 2600 + k, 0.01f),
                    static_cast<size_t>(Samples(t)), 0.8f);
        }
    } else {
        Signal whine = Glide(v.motorLow * detune, v.motorHigh * detune, seconds, v.wave, 0.4f * tempo, 0.2f);
        MixInto(s, whine, 0, 0.35f);
    }
    // Joints come faster as the train gathers speed.
    float t = 1.2f * tempo;
    for (int k = 0; t < seconds - 0.2f; ++k) {
        AddClacks(s, static_cast<size_t>(Samples(t)), 2700 + 7 * k, 0.5f);
        t += std::max(v.joint * tempo, 1.4f * tempo - 0.12f * k);
    }
    FadeEnds(s, 0.3f, 0.3f);
    return s;
}

Signal TrainLoop(const TrainVoice& v, int slot, float tempo)
{
    // Two rail joints per loop, at the running speed.
    const float jointSeconds = v.joint * tempo * (1.0f + 0.05f * slot);
    const size_t len = static_cast<size_t>(Samples(2.0f * jointSeconds));
    Signal s = Rumble(3.0f * len / kRate + 0.1f, v.rumbleCut, 2800 + slot);
    s.resize(3 * len, 0.0f);
    for (int k = 0; k < 6; ++k)
        AddClacks(s, k * len / 2, 2900 + 2 * (k % 2), 0.6f);
    if (v.chuff) {
        for (int k = 0; k < 12; ++k)
            MixInto(s, NoiseBurst(0.12f, 800.0f, 1.2f, 25.0f, 3000 + (k % 4), 0.01f), k * len / 4, 0.7f);
    } else {
        const float hz = WholeCycles(v.motorHigh * (1.0f + 0.04f * slot) * 0.8f, len);
        Signal hum = Glide(hz, hz, 3.0f * len / kRate, v.wave, 0.0001f, 0.0001f);
        hum.resize(3 * len, 0.0f);
        MixInto(s, hum, 0, 0.2f);
    }
    return SteadyLoop(s, len);
}

Signal TrainBrake(const TrainVoice& v, int slot, float tempo)
{
    const float seconds = 3.0f * tempo;
    const float detune = 1.0f + 0.04f * slot;
    Signal s = Rumble(seconds, v.rumbleCut, 3100 + slot);
    if (!v.chuff)
        MixInto(s, Glide(v.motorHigh * detune * 0.8f, v.motorLow * detune, seconds * 0.8f, v.wave, 0.05f, 0.5f), 0,
                0.3f);
    // Brake squeal with a slow wobble, then the air released.
    Signal squeal(static_cast<size_t>(Samples(seconds * 0.7f)));
    for (size_t i = 0; i < squeal.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        squeal[i] = Sine((3100.0f * detune + 40.0f * Sine(t * 6.0f)) * t) *
                    Adsr(t, seconds * 0.6f, 0.3f, 0.1f, 0.8f, seconds * 0.1f);
    }
    MixInto(s, squeal, static_cast<size_t>(Samples(seconds * 0.2f)), 0.12f);
    MixInto(s, NoiseBurst(0.8f * tempo, 5000.0f, 0.7f, 4.0f, 3200 + slot, 0.02f),
            static_cast<size_t>(Samples(seconds * 0.75f)), 0.5f);
    FadeEnds(s, 0.1f, 0.4f);
    return s;
}

Signal TrackRumble(float tempo)
{
    const size_t len = static_cast<size_t>(Samples(1.6f * tempo));
    Signal s = Rumble(3.0f * len / kRate + 0.1f, 200.0f, 3301);
    s.resize(3 * len, 0.0f);
    for (int k = 0; k < 6; ++k)
        AddClacks(s, k * len / 2, 3302, 0.3f);
    return SteadyLoop(s, len);
}

Signal Horn(int kind, float tempo)
{
    const float seconds = 1.2f * tempo;
    Signal s;
    switch (kind) {
    case 0:  // electric: two-tone
        s = Glide(660, 660, seconds * 0.45f, Wave::Square, 0.02f, 0.05f);
        MixInto(s, Glide(554, 554, seconds * 0.5f, Wave::Square, 0.02f, 0.1f), static_cast<size_t>(Samples(seconds * 0.5f)));
        break;
    case 1:  // air horn: a chord
        for (float n : {62.0f, 66.0f, 69.0f})
            MixInto(s, Glide(NoteHz(n), NoteHz(n), seconds, Wave::Saw, 0.05f, 0.2f), 0, 0.5f);
        break;
    case 2: {  // steam whistle: breathy chord
        for (float n : {74.0f, 78.0f, 81.0f})
            MixInto(s, Glide(NoteHz(n), NoteHz(n), seconds, Wave::Sine, 0.08f, 0.25f), 0, 0.4f);
        MixInto(s, NoiseBurst(seconds, 2000.0f, 1.0f, 1.0f, 3401, 0.08f), 0, 0.3f);
        break;
    }
    default:  // diesel: low horn
        for (float n : {50.0f, 57.0f})
            MixInto(s, Glide(NoteHz(n), NoteHz(n), seconds, Wave::Saw, 0.05f, 0.2f), 0, 0.5f);
        break;
    }
    return s;
}

Signal CrossingBell(int variant, float tempo)
{
    // Alternating strikes, two per loop, each loop a whole number of strikes.
    const size_t half = static_cast<size_t>(Samples(0.42f * tempo * (1.0f + 0.06f * variant)));
    const size_t len = 2 * half;
    Signal s(3 * len, 0.0f);
    const float hz[2] = {NoteHz(88.0f - variant), NoteHz(85.0f - variant)};
    for (int k = 0; k < 6; ++k)
        MixInto(s, Bell(hz[k % 2], 0.8f, 0.8f), k * half, 0.6f);
    s.resize(3 * len);
    return SteadyLoop(s, len);
}

Signal StationSound(int id, float tempo)
{
    switch (id) {
    case 78: return Melody({76, 79, 84, 83, 79, 81}, 0.22f * tempo, 1.0f, false);        // departure melody
    case 79: {                                                                           // platform bell ringing
        Signal s;
        for (int k = 0; k < static_cast<int>(60 * tempo); ++k)
            MixInto(s, Bell(NoteHz(93.0f), 0.2f, 0.5f), static_cast<size_t>(Samples(0.045f * k)), 0.4f);
        FadeEnds(s, 0.01f, 0.3f);
        return s;
    }
    case 80: return Melody({72, 76, 79, 77, 74, 77, 76, 72}, 0.26f * tempo, 1.2f, false); // long platform melody
    case 81: {                                                                           // door chime and doors
        Signal s = Melody({81, 77}, 0.4f * tempo, 1.0f, false);
        MixInto(s, NoiseBurst(0.5f, 3000.0f, 0.7f, 6.0f, 8101, 0.02f), static_cast<size_t>(Samples(0.9f * tempo)), 0.5f);
        MixInto(s, NoiseBurst(0.08f, 300.0f, 2.0f, 40.0f, 8102), static_cast<size_t>(Samples(1.4f * tempo)), 0.8f);
        return s;
    }
    default: {                                                                           // conductor's whistle
        Signal s(static_cast<size_t>(Samples(0.9f * tempo)));
        float phase = 0.0f;
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += (2900.0f + 180.0f * Square(t * 28.0f)) / kRate;
            s[i] = Sine(phase) * Adsr(t, 0.8f * tempo, 0.02f, 0.05f, 0.8f, 0.08f);
        }
        return s;
    }
    }
}

Signal TrainSound(int id)
{
    const bool fast = id >= 83;
    const int base = fast ? id - 58 : id;
    const float tempo = fast ? 0.5f : 1.0f;
    if (base <= 69) {
        const int group = (base - 25) / 9;
        const int column = ((base - 25) % 9) / 3;
        const int slot = (base - 25) % 3;
        const TrainVoice& v = kTrainVoices[group];
        if (column == 0)
            return TrainStart(v, slot, tempo);
        if (column == 1)
            return TrainLoop(v, slot, tempo);
        return TrainBrake(v, slot, tempo);
    }
    if (base == 70)
        return TrackRumble(tempo);
    if (base <= 74)
        return Horn(base - 71, tempo);
    if (base <= 77)
        return CrossingBell(base - 75, tempo);
    return StationSound(base, tempo);
}

// ---- World sounds (ids 141..158) ---------------------------------------------------------------------------

// A ship's horn: a few detuned saw partials with a slow swell.
Signal ShipHorn(std::initializer_list<float> notes, float seconds, uint32_t seed)
{
    Signal s;
    for (float n : notes) {
        MixInto(s, Glide(NoteHz(n), NoteHz(n), seconds, Wave::Saw, 0.25f, 0.7f), 0, 0.45f);
        MixInto(s, Glide(NoteHz(n) * 1.006f, NoteHz(n) * 1.006f, seconds, Wave::Saw, 0.25f, 0.7f), 0, 0.3f);
    }
    MixInto(s, Rumble(seconds, 90.0f, seed), 0, 0.3f);
    Reverb(s, 0.3f, 0.12f);
    return s;
}

Signal WorldSound(int id)
{
    switch (id) {
    case 141: return NoiseBurst(2.5f, 500.0f, 0.6f, 1.2f, 14101, 0.6f);                 // wind gust
    case 142: {                                                                          // rain, looping
        const size_t len = static_cast<size_t>(Samples(4.0f));
        Signal s = NoiseBurst(5.0f, 3500.0f, 0.5f, 0.0f, 14201, 0.001f);
        Noise n(14202);
        for (int k = 0; k < 300; ++k)
            MixInto(s, NoiseBurst(0.02f, 4000.0f + 2000.0f * n.Uniform(), 3.0f, 200.0f, 14203 + k),
                    static_cast<size_t>(n.Uniform() * Samples(4.8f)), 0.5f);
        return MakeLoop(s, len, static_cast<size_t>(Samples(0.8f)));
    }
    case 143: return ShipHorn({38.0f, 45.0f}, 3.0f, 14301);                              // container ship's horn
    case 144: {                                                                          // thunder
        Signal s = NoiseBurst(0.2f, 2500.0f, 0.8f, 15.0f, 14401);
        MixInto(s, Rumble(5.0f, 120.0f, 14402), static_cast<size_t>(Samples(0.05f)), 1.5f);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] *= std::exp(-static_cast<float>(i) / kRate * 0.8f);
        return s;
    }
    case 145: {                                                                          // a wave breaking on the shore
        Signal s = NoiseBurst(3.0f, 700.0f, 0.5f, 1.0f, 14501, 0.7f);
        MixInto(s, NoiseBurst(2.0f, 3000.0f, 0.7f, 1.8f, 14502, 0.9f), static_cast<size_t>(Samples(0.6f)), 0.4f);
        return s;
    }
    case 146: return Glide(180, 90, 3.0f, Wave::Sine, 0.6f, 1.2f);                       // whale call
    case 147: {                                                                          // whale blowing, then the splash
        Signal s = NoiseBurst(1.2f, 900.0f, 0.6f, 2.0f, 14701, 0.15f);
        MixInto(s, NoiseBurst(1.5f, 500.0f, 0.5f, 2.5f, 14702, 0.01f), static_cast<size_t>(Samples(1.4f)), 0.9f);
        MixInto(s, NoiseBurst(1.0f, 2500.0f, 0.8f, 3.0f, 14703, 0.01f), static_cast<size_t>(Samples(1.45f)), 0.4f);
        return s;
    }
    case 148: {                                                                          // jet engines, looping
        const size_t len = static_cast<size_t>(Samples(3.0f));
        Signal s(static_cast<size_t>(Samples(3.8f)));
        Noise n(14801);
        BandPass roar;
        roar.Set(900.0f, 0.4f);
        const float whine = WholeCycles(2600.0f, len);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            s[i] = roar.Process(n.Next()) * (0.85f + 0.15f * Sine(t / 3.0f)) + 0.06f * Sine(whine * t);
        }
        MixInto(s, Rumble(3.8f, 150.0f, 14802), 0, 0.6f);
        return MakeLoop(s, len, static_cast<size_t>(Samples(0.8f)));
    }
    case 149: {                                                                          // airship engines, looping
        const size_t len = static_cast<size_t>(Samples(2.0f));
        const float hz = WholeCycles(62.0f, len);
        Signal s = Glide(hz, hz, 6.1f, Wave::Saw, 0.0001f, 0.0001f);
        Signal beat = Glide(WholeCycles(64.0f, len), WholeCycles(64.0f, len), 6.1f, Wave::Saw, 0.0001f, 0.0001f);
        MixInto(s, beat, 0);
        MixInto(s, Rumble(6.1f, 200.0f, 14901), 0, 0.5f);
        return SteadyLoop(s, len);
    }
    case 150: {                                                                          // helicopter rotor, looping
        const size_t blade = static_cast<size_t>(Samples(0.075f));
        const size_t len = blade * 16;
        Signal s = Rumble(3.0f * len / kRate + 0.1f, 400.0f, 15001);
        s.resize(3 * len, 0.0f);
        Gain(s, 0.4f);
        for (size_t k = 0; k < 48; ++k)
            MixInto(s, NoiseBurst(0.05f, 250.0f, 1.5f, 60.0f, 15002), k * blade);
        s.resize(3 * len);
        return SteadyLoop(s, len);
    }
    case 151: {                                                                          // stadium crowd
        Signal s = NoiseBurst(8.0f, 900.0f, 0.7f, 0.25f, 15101, 1.0f);
        MixInto(s, NoiseBurst(8.0f, 1700.0f, 0.9f, 0.3f, 15102, 1.5f), 0, 0.7f);
        FadeEnds(s, 0.5f, 2.0f);
        return s;
    }
    case 152: {                                                                          // seagulls calling
        Signal s;
        for (int k = 0; k < 4; ++k)
            MixInto(s, Glide(1500 + 100 * (k % 2), 1000, 0.35f, Wave::Triangle, 0.03f, 0.15f),
                    static_cast<size_t>(Samples(0.4f * k + (k == 3 ? 0.5f : 0.0f))), 0.6f);
        return s;
    }
    case 153: {                                                                          // UFO hum and warble, looping
        const size_t len = static_cast<size_t>(Samples(2.0f));
        Signal s(3 * len);
        float phase = 0.0f;
        const float wobble = WholeCycles(3.5f, len);
        const float hum = WholeCycles(110.0f, len);
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += (650.0f + 250.0f * Sine(wobble * t)) / kRate;
            s[i] = 0.6f * Sine(phase) + 0.4f * Sine(hum * t) * (0.7f + 0.3f * Sine(wobble * t));
        }
        return SteadyLoop(s, len);
    }
    case 154: {                                                                          // sleigh bells jingling, looping
        const size_t beat = static_cast<size_t>(Samples(0.25f));
        const size_t len = beat * 8;
        Signal s(3 * len, 0.0f);
        for (size_t k = 0; k < 24; ++k) {
            MixInto(s, Bell(2300.0f + 180.0f * (k % 3), 0.22f, 1.4f), k * beat, 0.35f);
            MixInto(s, NoiseBurst(0.08f, 6000.0f, 1.5f, 40.0f, 15401 + (k % 4)), k * beat, 0.3f);
        }
        s.resize(3 * len);
        return SteadyLoop(s, len);
    }
    case 155: {                                                                          // fireworks launch: whistle, thump, crackle
        Signal s = Glide(900, 2400, 0.8f, Wave::Sine, 0.05f, 0.1f);
        Gain(s, 0.4f);
        const size_t burst = static_cast<size_t>(Samples(0.85f));
        MixInto(s, Glide(90, 40, 0.4f, Wave::Sine, 0.005f, 0.3f), burst);
        MixInto(s, NoiseBurst(0.6f, 800.0f, 0.6f, 6.0f, 15501), burst + static_cast<size_t>(Samples(0.05f)));
        Noise n(15502);
        for (int k = 0; k < 40; ++k)
            MixInto(s, NoiseBurst(0.015f, 5000.0f, 2.0f, 300.0f, 15503 + k),
                    burst + static_cast<size_t>(Samples(0.6f + 1.2f * n.Uniform())), 0.4f);
        return s;
    }
    case 156: {                                                                          // ship's horn
        Signal s;
        for (float n : {38.0f, 45.0f})
            MixInto(s, Glide(NoteHz(n), NoteHz(n), 2.2f, Wave::Saw, 0.15f, 0.6f), 0, 0.5f);
        return s;
    }
    case 157: {                                                                          // passenger ship: two short blasts
        Signal s = ShipHorn({45.0f, 52.0f}, 0.9f, 15701);
        MixInto(s, ShipHorn({45.0f, 52.0f}, 1.4f, 15702), static_cast<size_t>(Samples(1.2f)));
        return s;
    }
    default:                                                                             // title card and windows opening
        return TitleChime();
    }
}

// The bank's levels, set as a sound designer sets them: each sound's
// loudness (SoundingRmsDb, dBFS) and the ceiling of its peaks. Loops and
// crowds, which play for long and several at once, sit low; one-shots in
// the foreground, horns and the music higher; nothing comes near full scale.
// The fast twins 83..140 take the levels of 25..82.
struct SoundLevel {
    int first, last;  // ids
    float rmsDb, peakDb;
};
constexpr SoundLevel kSoundLevels[] = {
    {0, 10, -22.0f, -6.0f},     // interface sounds
    {11, 12, -33.0f, -18.0f},   // city traffic and bustle (loops)
    {13, 13, -22.0f, -8.0f},    // car horn
    {14, 16, -27.0f, -10.0f},   // dog, bicycle bell, building site
    {17, 17, -25.0f, -10.0f},   // siren
    {18, 24, -27.0f, -10.0f},   // birds, bells, whistle, motorbike, chimes, gong
    {25, 69, -25.0f, -10.0f},   // trains starting and braking (their loops below)
    {70, 70, -32.0f, -16.0f},   // track rumble (loop)
    {71, 74, -19.0f, -6.0f},    // train horns
    {75, 77, -27.0f, -12.0f},   // level-crossing bells (loops)
    {78, 82, -24.0f, -8.0f},    // station melodies, bell and whistle
    {141, 141, -29.0f, -12.0f}, // wind gust
    {142, 142, -31.0f, -16.0f}, // rain (loop)
    {143, 143, -19.0f, -6.0f},  // container ship's horn
    {144, 144, -20.0f, -6.0f},  // thunder
    {145, 147, -27.0f, -10.0f}, // waves and whales
    {148, 150, -28.0f, -14.0f}, // jet, airship and helicopter engines (loops)
    {151, 151, -31.0f, -14.0f}, // stadium crowd
    {152, 152, -26.0f, -10.0f}, // seagulls
    {153, 154, -29.0f, -14.0f}, // UFO and sleigh bells (loops)
    {155, 155, -22.0f, -6.0f},  // fireworks
    {156, 157, -19.0f, -6.0f},  // ships' horns
    {158, 158, -21.0f, -8.0f},  // the chime
    {159, 172, -20.0f, -3.0f},  // music
};
// The trains' running loops (the middle sound of every three of 25..69)
// sit below their starts and stops.
constexpr float kTrainLoopRmsDb = -29.0f, kTrainLoopPeakDb = -14.0f;

// The level of sound `id` in the bank.
void LevelSound(int id, Signal& s)
{
    const int row = id >= 83 && id <= 140 ? id - 58 : id;
    if (row >= 25 && row <= 69 && (row - 25) % 9 / 3 == 1) {
        SetLevel(s, kTrainLoopRmsDb, kTrainLoopPeakDb);
        return;
    }
    for (const SoundLevel& l : kSoundLevels)
        if (row >= l.first && row <= l.last) {
            SetLevel(s, l.rmsDb, l.peakDb);
            return;
        }
}

}  // namespace

Signal SynthesiseSound(int id)
{
    if (id >= SOUND_ID_FIRST_TUNE)
        return ComposeTune(id);
    if (id <= 10)
        return UiSound(id);
    if (id <= 24)
        return CitySound(id);
    if (id <= 140)
        return TrainSound(id);
    return WorldSound(id);
}

bool WriteSoundBank(const DataTree& tree)
{
    for (int id = 0; id < SOUND_TABLE_ROWS; ++id) {
        Signal s = SynthesiseSound(id);
        LevelSound(id, s);
        if (!WriteWav(tree.Path(g_SoundTable[id].path), s)) {
            std::fprintf(stderr, "datagen: cannot write %s\n", ShownPath(g_SoundTable[id].path).c_str());
            return false;
        }
    }
    // The bank writer reads the loose files by their table paths, which are
    // relative to the program's folder: it runs from the tree's root.
    std::error_code ec;
    const std::filesystem::path before = std::filesystem::current_path(ec);
    std::filesystem::current_path(tree.root, ec);
    if (ec)
        return false;
    CSoundTableMap map;
    const std::string bank = std::string("Data\\") + SOUND_ARCHIVE_NAME;
    const bool ok = WriteWaveArchive(&map, bank.c_str());
    std::filesystem::current_path(before, ec);
    return ok;
}
