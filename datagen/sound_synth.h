// Sound synthesis for the demo sound bank: oscillators, noise, filters,
// envelopes and a small reverb on float signals at 22,050 Hz (one sample a
// step, full scale 1.0), and the writer of 16-bit mono PCM WAV files.
// Everything is deterministic: the same recipe always gives the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace synth {

constexpr int kRate = 22050;
constexpr float kTwoPi = 6.28318531f;

using Signal = std::vector<float>;

int Samples(float seconds);
// Frequency of a MIDI note number (69 = 440 Hz).
float NoteHz(float note);

// A deterministic noise source (white, -1..1).
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next();
    float Uniform();  // 0..1

private:
    uint32_t m_state;
};

// One-pole low-pass and high-pass, and a resonant band-pass (biquad).
class OnePole {
public:
    void SetLowPass(float cutoffHz);
    float LowPass(float x);
    float HighPass(float x) { return x - LowPass(x); }

private:
    float m_a = 1.0f;
    float m_y = 0.0f;
};

class BandPass {
public:
    void Set(float centreHz, float q);
    float Process(float x);

private:
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Waveforms of a phase in cycles (0..1 repeating).
float Sine(float phase);
float Square(float phase, float duty = 0.5f);
float Saw(float phase);
float Triangle(float phase);

// Attack-decay-sustain-release gain at time t of a note held `held` s.
float Adsr(float t, float held, float attack, float decay, float sustain, float release);

// Adds `src` into `dst` at sample offset `at` with `gain` (growing dst).
void MixInto(Signal& dst, const Signal& src, size_t at, float gain = 1.0f);
void Gain(Signal& s, float g);
// Linear fades at the two ends.
void FadeEnds(Signal& s, float inSeconds, float outSeconds);
// Scales so that the largest magnitude is `peak`.
void Normalise(Signal& s, float peak);
// The loudness of a sound: the RMS of its sounding part (the 50 ms windows
// within 30 dB of its loudest one), in dB of full scale.
float SoundingRmsDb(const Signal& s);
// The largest magnitude in dB of full scale.
float PeakDb(const Signal& s);
// Scales to the loudness `rmsDb` (SoundingRmsDb), or lower where the peaks
// would pass `peakDb`.
void SetLevel(Signal& s, float rmsDb, float peakDb);
// A loop of `length` samples from a longer signal: the part past the end
// is cross-faded into the start, so the end joins the start without a step.
Signal MakeLoop(const Signal& s, size_t length, size_t crossfade);
// A light room reverb (comb and all-pass filters), mixed at `wet`.
void Reverb(Signal& s, float wet, float roomSeconds = 0.05f);

// Writes a 16-bit mono PCM WAV file at kRate.
bool WriteWav(const std::filesystem::path& path, const Signal& s);
// The WAV file image (RIFF header, "fmt " and "data" chunks).
std::vector<uint8_t> WavImage(const Signal& s);

}  // namespace synth
