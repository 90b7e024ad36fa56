/*
 * Synthesises mono sound as vectors of float samples at kRate and packs it into 16-bit WAV data.
 * Oscillators, noise and envelope yield one value per call, filters carry state from sample to
 * sample, and the Signal functions mix, fade, loop, level or reverberate whole buffers. Samples
 * may exceed -1 to 1 while being worked on; they are only clamped when WavImage converts them, so
 * levels should be set before that.
 */
#include "datagen/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/bytes.h"

namespace synth {

// Rounds to the nearest sample; meant for lengths of zero or more.
int Samples(float seconds) { return static_cast<int>(seconds * kRate + 0.5f); }

// Equal temperament on MIDI numbers: 69 is 440 Hz, 81 is 880 Hz. Fractions give pitches between
// semitones.
float NoteHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

float Noise::Next() { return Uniform() * 2.0f - 1.0f; }

// Xorshift generator, repeatable from its seed. The state must not be 0, which would stay 0 for
// good. The low 24 bits fit a float exactly, so the result lies in [0, 1) and Next in [-1, 1).
float Noise::Uniform()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<float>(m_state & 0xFFFFFF) / 16777216.0f;
}

void OnePole::SetLowPass(float cutoffHz)
{
    // The fraction of the remaining distance LowPass covers per sample. The filter's memory is
    // untouched, so the cutoff can be swept during a sound.
    m_a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
}

float OnePole::LowPass(float x)
{
    m_y += m_a * (x - m_y);
    return m_y;
}

// Two-pole band-pass with unit gain at the centre. The middle input coefficient is zero, so
// Process has no x1 term. The centre must lie between 0 and half of kRate, and q above 0.
void BandPass::Set(float centreHz, float q)
{
    const float w = kTwoPi * centreHz / kRate;
    const float alpha = std::sin(w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2.0f * std::cos(w) / a0;
    a2 = (1.0f - alpha) / a0;
}

float BandPass::Process(float x)
{
    const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must be shifted before the newer ones overwrite them.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// Phase counts cycles, not radians: 0.25 is the crest.
float Sine(float phase) { return std::sin(kTwoPi * phase); }

float Square(float phase, float duty)
{
    // Subtracting the floor wraps negative phases too: -0.25 becomes 0.75.
    const float p = phase - std::floor(phase);
    return p < duty ? 1.0f : -1.0f;
}

float Saw(float phase)
{
    const float p = phase - std::floor(phase);
    return 2.0f * p - 1.0f;
}

float Triangle(float phase)
{
    const float p = phase - std::floor(phase);
    // Starts at -1, crosses 0 at a quarter, peaks at 1 halfway and comes back.
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

float Adsr(float t, float held, float attack, float decay, float sustain, float release)
{
    if (t < 0.0f)
        return 0.0f;
    float level;
    if (t < attack)
        level = t / attack;
    else if (t < attack + decay)
        level = 1.0f - (1.0f - sustain) * (t - attack) / decay;
    else
        level = sustain;
    if (t > held) {
        // Release falls from the level reached at `held`, even inside the attack: with attack 0.1
        // and held 0.05 it starts from 0.5. Passing held + 1 keeps the inner call out of this
        // branch, so it recurses only once.
        const float atRelease = Adsr(held, held + 1.0f, attack, decay, sustain, release);
        const float r = (t - held) / release;
        return r >= 1.0f ? 0.0f : atRelease * (1.0f - r);
    }
    return level;
}

void MixInto(Signal& dst, const Signal& src, size_t at, float gain)
{
    // Grows dst to fit, padding any gap with silence, and never shortens it.
    if (dst.size() < at + src.size())
        dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[at + i] += src[i] * gain;
}

void Gain(Signal& s, float g)
{
    for (float& x : s)
        x *= g;
}

void FadeEnds(Signal& s, float inSeconds, float outSeconds)
{
    // Fades are limited to the signal's length; where the two overlap, both factors apply.
    const size_t in = std::min(s.size(), static_cast<size_t>(Samples(inSeconds)));
    const size_t out = std::min(s.size(), static_cast<size_t>(Samples(outSeconds)));
    for (size_t i = 0; i < in; ++i)
        s[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / out;
}

void Normalise(Signal& s, float peak)
{
    float m = 0.0f;
    for (float x : s)
        m = std::max(m, std::fabs(x));
    // Silence has no peak to scale from and is left alone.
    if (m > 0.0f)
        Gain(s, peak / m);
}

// Blends the samples after `length` into the loop's start. Sample 0 becomes s[length], the natural
// successor of the loop's last sample, so the seam is continuous. With 1200 samples, length 1000
// and crossfade 500, only 200 are blended; a source no longer than the loop gets no blend and is
// padded with silence.
Signal MakeLoop(const Signal& s, size_t length, size_t crossfade)
{
    Signal loop(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(length, s.size())));
    loop.resize(length, 0.0f);
    crossfade = std::min(crossfade, s.size() > length ? s.size() - length : 0);
    for (size_t i = 0; i < crossfade; ++i) {
        const float w = static_cast<float>(i) / crossfade;
        loop[i] = s[i] * w + s[length + i] * (1.0f - w);
    }
    return loop;
}

float SoundingRmsDb(const Signal& s)
{
    const size_t window = static_cast<size_t>(Samples(0.05f));
    std::vector<double> power;
    for (size_t at = 0; at < s.size(); at += window) {
        const size_t end = std::min(s.size(), at + window);
        double sum = 0.0;
        for (size_t i = at; i < end; ++i)
            sum += double(s[i]) * double(s[i]);
        power.push_back(sum / double(end - at));
    }
    const double loudest = power.empty() ? 0.0 : *std::max_element(power.begin(), power.end());
    double sum = 0.0;
    int count = 0;
    for (double p : power)
        if (p >= loudest * 0.001) {
            sum += p;
            ++count;
        }
    return count && sum > 0.0 ? float(10.0 * std::log10(sum / count)) : -200.0f;
}

float PeakDb(const Signal& s)
{
    float m = 0.0f;
    for (float x : s)
        m = std::max(m, std::fabs(x));
    return m > 0.0f ? 20.0f * std::log10(m) : -200.0f;
}

void SetLevel(Signal& s, float rmsDb, float peakDb)
{
    const float rms = SoundingRmsDb(s), peak = PeakDb(s);
    if (rms <= -200.0f)
        return;
    // The smaller gain wins, so the peak limit beats the loudness target: if RMS needs +10 dB but
    // the peak allows +5, the gain is 5 and RMS ends 5 dB short.
    const float gainDb = std::min(rmsDb - rms, peakDb - peak);
    Gain(s, std::pow(10.0f, gainDb / 20.0f));
}

void Reverb(Signal& s, float wet, float roomSeconds)
{
    // Unequal delays keep the four echo trains from falling together. roomSeconds must come to at
    // least one sample, as the buffer index wraps by the line's length.
    const int combs[4] = {Samples(roomSeconds * 1.00f), Samples(roomSeconds * 1.13f), Samples(roomSeconds * 1.27f),
                          Samples(roomSeconds * 1.41f)};
    // Twelve passes of the shortest line at 0.72 each leave about 2 percent of an echo.
    const size_t tail = static_cast<size_t>(Samples(roomSeconds * 12.0f));
    Signal out(s.size() + tail, 0.0f);
    for (int c = 0; c < 4; ++c) {
        std::vector<float> line(static_cast<size_t>(combs[c]), 0.0f);
        size_t k = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const float in = i < s.size() ? s[i] : 0.0f;
            const float y = line[k];
            line[k] = in + y * 0.72f;
            k = (k + 1) % line.size();
            out[i] += y * 0.25f;
        }
    }
    // One all-pass to smear the echoes.
    std::vector<float> ap(static_cast<size_t>(Samples(0.006f)), 0.0f);
    size_t k = 0;
    for (float& x : out) {
        const float d = ap[k];
        const float y = -0.6f * x + d;
        ap[k] = x + 0.6f * y;
        k = (k + 1) % ap.size();
        x = y;
    }
    // The dry signal keeps its full level, and the result stays longer by the tail.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (i < s.size() ? s[i] : 0.0f) + out[i] * wet;
    s.swap(out);
}

std::vector<uint8_t> WavImage(const Signal& s)
{
    std::vector<uint8_t> image;
    image.reserve(44 + s.size() * 2);
    ByteWriter w(image);
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    w.Bytes("RIFF", 4);
    // RIFF counts everything after its first 8 bytes: 1000 samples give 2000 data bytes and 2036
    // here.
    w.U32(36 + dataBytes);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);            // PCM
    w.U16(1);            // mono
    w.U32(kRate);
    w.U32(kRate * 2);
    w.U16(2);
    w.U16(16);
    w.Bytes("data", 4);
    w.U32(dataBytes);
    for (float x : s) {
        // Without the clamp, louder samples would overflow 16 bits.
        const float c = std::clamp(x, -1.0f, 1.0f);
        w.I16(static_cast<int16_t>(std::lrint(c * 32767.0f)));
    }
    return image;
}

bool WriteWav(const std::filesystem::path& path, const Signal& s)
{
    std::error_code ec;
    // The error is ignored because a missing directory also makes the open fail, which the return
    // value reports.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::vector<uint8_t> image = WavImage(s);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(f);
}

}  // namespace synth
