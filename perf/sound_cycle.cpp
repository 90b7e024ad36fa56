// The program's sound over a benchmark cycle: runs the program itself
// offscreen at 1024 x 768 (run from the build folder) through its runs with
// their title cards, while an output thread takes the sound device's mix in
// blocks of 512 frames at the pace a sound card takes them (the engine's
// 22,050 Hz 16-bit mono output) and records it, each block marked with what
// the program was doing (the title card's opening, a measured run, the rest).
// Prints recorded_seconds, clipped_fraction (the share of samples at full
// scale), peak_dbfs, rms_dbfs (all of it), rms_dbfs_run (the runs after
// their openings), rms_dbfs_opening (the openings), and from the openings'
// card time rms_dbfs_opening_chime (2.0..3.0 s: the first chime over the
// music) and rms_dbfs_opening_music (4.0..11.0 s: the music alone), and
// the windows' requests of the sound manager: ui_sounds_opening (one-shots
// asked for during the openings: the title card's chimes and the HUD's as
// the run's windows open), ui_sounds_other (the rest) and music_requests
// (the tunes of the title card and the event cards); with
// "--png <file>" a picture of the recording: its level (peak in dark blue
// and RMS in light blue of each column, dBFS from -60 at the bottom to 0,
// grid every 6 dB and brighter every 24 dB, columns with clipped samples
// marked red at the top), a strip of the phase (opening blue, run green,
// rest grey), its spectrogram (50 Hz .. 11 kHz on a logarithmic scale, a
// full-scale sine 0 dB, -120 .. -40 dB from black through blue, red and
// yellow to white), and ticks every 10 s, longer every minute.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_ui.h"
#include "app/game_main.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/piece_sheet.h"
#include "perf/command_line.h"
#include "perf/program_harness.h"
#include "platform/window/afxwin.h"
#include "platform/audio/dsound_test.h"
#include "sound/sound_manager.h"
#include "ui/title_card.h"
#include "ui/window_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kRate = 22050;
constexpr int kBlockFrames = 512;
constexpr int kScenarios = 3;
// A cycle takes about six minutes; a recording that has not ended after
// this long is reported as it stands.
constexpr double kGiveUpSeconds = 45.0 * 60.0;

enum Phase : uint8_t { PHASE_REST = 0, PHASE_OPENING = 1, PHASE_RUN = 2 };

// What the program was doing, published by the main loop after each frame.
std::atomic<uint8_t> g_phase{PHASE_REST};
std::atomic<int32_t> g_cardMs{-1};  // the opening's card time, -1 outside it

// The windows' sound requests, counted on the main thread.
int g_nUiSoundsOpening = 0;
int g_nUiSoundsOther = 0;
int g_nMusicRequests = 0;

// The recording: samples, and per block its phase and card time.
struct Recording {
    std::vector<int16_t> samples;
    std::vector<uint8_t> phases;
    std::vector<int32_t> cardMs;
};

// The output thread: mixes the device's next block whenever a sound card
// would take it, until told to stop.
void RecordOutput(IDirectSound8* device, Recording& rec, const std::atomic<bool>& stop)
{
    const auto block = std::chrono::duration<double>(double(kBlockFrames) / kRate);
    auto next = Clock::now();
    std::vector<int16_t> buffer(kBlockFrames);
    while (!stop.load()) {
        next += std::chrono::duration_cast<Clock::duration>(block);
        std::this_thread::sleep_until(next);
        DirectSoundTestMix(device, buffer.data(), kBlockFrames);
        rec.samples.insert(rec.samples.end(), buffer.begin(), buffer.end());
        rec.phases.push_back(g_phase.load());
        rec.cardMs.push_back(g_cardMs.load());
    }
}

// The device's output format is the 16-bit mono the recording takes.
bool IsMono16(IDirectSound8* device)
{
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    if (FAILED(device->CreateSoundBuffer(&desc, &primary, nullptr)))
        return false;
    WAVEFORMATEX format{};
    const bool ok = SUCCEEDED(primary->GetFormat(&format, sizeof format, nullptr)) && format.nChannels == 1 &&
                    format.wBitsPerSample == 16 && format.nSamplesPerSec == kRate;
    primary->Release();
    return ok;
}

double Dbfs(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-9) / 32768.0); }

// Sums over a set of samples.
struct Level {
    double squares = 0;
    size_t count = 0;
    void Add(int16_t s)
    {
        squares += double(s) * double(s);
        ++count;
    }
    double RmsDbfs() const { return count ? Dbfs(std::sqrt(squares / double(count))) : -180.0; }
};

bool AtFullScale(int16_t s) { return s == 32767 || s == -32768; }

void PrintFigures(const Recording& rec)
{
    Level all, run, opening, chime, music;
    size_t clipped = 0;
    int peak = 0;
    for (size_t b = 0; b < rec.phases.size(); ++b) {
        const int32_t card = rec.cardMs[b];
        for (size_t i = b * kBlockFrames; i < (b + 1) * kBlockFrames; ++i) {
            const int16_t s = rec.samples[i];
            all.Add(s);
            clipped += AtFullScale(s) ? 1 : 0;
            peak = std::max(peak, std::abs(int(s)));
            if (rec.phases[b] == PHASE_RUN)
                run.Add(s);
            if (rec.phases[b] == PHASE_OPENING) {
                opening.Add(s);
                if (card >= 2000 && card < 3000)
                    chime.Add(s);
                if (card >= 4000 && card < 11000)
                    music.Add(s);
            }
        }
    }
    std::printf("recorded_seconds: %.1f\n", double(rec.samples.size()) / kRate);
    std::printf("clipped_fraction: %.6f\n", all.count ? double(clipped) / double(all.count) : 0.0);
    std::printf("peak_dbfs: %.2f\n", Dbfs(peak));
    std::printf("rms_dbfs: %.2f\n", all.RmsDbfs());
    std::printf("rms_dbfs_run: %.2f\n", run.RmsDbfs());
    std::printf("rms_dbfs_opening: %.2f\n", opening.RmsDbfs());
    std::printf("rms_dbfs_opening_chime: %.2f\n", chime.RmsDbfs());
    std::printf("rms_dbfs_opening_music: %.2f\n", music.RmsDbfs());
    std::printf("ui_sounds_opening: %d\n", g_nUiSoundsOpening);
    std::printf("ui_sounds_other: %d\n", g_nUiSoundsOther);
    std::printf("music_requests: %d\n", g_nMusicRequests);
}

// An in-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<std::complex<float>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const float angle = -6.28318531f / float(len);
        const std::complex<float> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<float> w(1.0f, 0.0f);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<float> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
}

// Black, blue, red, yellow, white over 0..1.
uint32_t HeatColour(float v)
{
    static const int stops[5][3] = {{0, 0, 0}, {30, 40, 200}, {220, 30, 40}, {250, 220, 40}, {255, 255, 255}};
    v = std::clamp(v, 0.0f, 1.0f) * 4.0f;
    const int k = std::min(3, int(v));
    const float f = v - float(k);
    return Rgb(int(stops[k][0] + (stops[k + 1][0] - stops[k][0]) * f),
               int(stops[k][1] + (stops[k + 1][1] - stops[k][1]) * f),
               int(stops[k][2] + (stops[k + 1][2] - stops[k][2]) * f));
}

bool WritePicture(const Recording& rec, const std::string& path)
{
    constexpr int kWidth = 2400, kLevelHeight = 300, kGap = 12, kSpectrumHeight = 300, kTicks = 14;
    constexpr double kFloorDb = -60.0;
    constexpr int kFft = 1024;
    const int height = kLevelHeight + kGap + kSpectrumHeight + kTicks;
    ArgbImage image;
    image.Resize(kWidth, height);
    std::fill(image.pixels.begin(), image.pixels.end(), Rgb(16, 16, 16));
    auto put = [&](int x, int y, uint32_t c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < height)
            image.pixels[size_t(y) * kWidth + x] = c;
    };
    const size_t n = rec.samples.size();
    if (n < size_t(kFft))
        return false;
    const double perColumn = double(n) / kWidth;
    auto levelY = [&](double db) {
        return int(std::lround((std::min(0.0, db) / kFloorDb) * (kLevelHeight - 1)));
    };
    std::vector<float> window(kFft);
    for (int i = 0; i < kFft; ++i)
        window[i] = 0.5f - 0.5f * std::cos(6.28318531f * float(i) / float(kFft - 1));
    std::vector<std::complex<float>> bins(kFft);
    std::vector<double> power(kFft / 2);
    const double lowHz = 50.0, highHz = kRate / 2.0;
    for (int x = 0; x < kWidth; ++x) {
        const size_t from = size_t(x * perColumn), to = std::min(n, size_t((x + 1) * perColumn));
        const uint8_t phase = rec.phases[std::min(rec.phases.size() - 1, from / kBlockFrames)];
        const uint32_t band = phase == PHASE_OPENING ? Rgb(70, 90, 230) : phase == PHASE_RUN ? Rgb(60, 190, 80)
                                                                                             : Rgb(90, 90, 90);
        int peak = 0;
        double squares = 0;
        bool clipped = false;
        for (size_t i = from; i < to; ++i) {
            peak = std::max(peak, std::abs(int(rec.samples[i])));
            squares += double(rec.samples[i]) * double(rec.samples[i]);
            clipped = clipped || AtFullScale(rec.samples[i]);
        }
        const int peakY = levelY(Dbfs(peak));
        const int rmsY = levelY(Dbfs(std::sqrt(squares / double(std::max<size_t>(1, to - from)))));
        for (int y = 0; y < kLevelHeight; ++y)
            put(x, y, y >= rmsY ? Rgb(120, 200, 255) : y >= peakY ? Rgb(50, 90, 150) : Rgb(16, 16, 16));
        for (int y = 2; y < kGap - 2; ++y)
            put(x, kLevelHeight + y, band);
        for (int db = -6; db > kFloorDb; db -= 6)
            if (x % 4 < 2)
                put(x, levelY(db), db % 24 == 0 ? Rgb(200, 200, 200) : Rgb(110, 110, 110));
        if (clipped)
            for (int y = 0; y < 8; ++y)
                put(x, y, Rgb(255, 40, 40));

        // The spectrogram: the mean power of the windows in this column.
        std::fill(power.begin(), power.end(), 0.0);
        int windows = 0;
        for (size_t at = from; at + kFft <= n && (at < to || windows == 0); at += kFft / 2, ++windows) {
            for (int i = 0; i < kFft; ++i)
                bins[i] = std::complex<float>(rec.samples[at + i] / 32768.0f * window[i], 0.0f);
            Fft(bins);
            for (int k = 0; k < kFft / 2; ++k)
                power[k] += std::norm(bins[k]);
        }
        const double scale = 4.0 / (double(kFft) * kFft * std::max(1, windows) * 0.25);
        for (int y = 0; y < kSpectrumHeight; ++y) {
            const double hz = lowHz * std::pow(highHz / lowHz, double(kSpectrumHeight - 1 - y) / (kSpectrumHeight - 1));
            const int k = std::clamp(int(hz * kFft / kRate), 1, kFft / 2 - 1);
            const double db = 10.0 * std::log10(std::max(power[k] * scale, 1e-12));
            put(x, kLevelHeight + kGap + y, HeatColour(float((db + 120.0) / 80.0)));
        }
    }
    for (int s = 0; double(s) * kRate < double(n); s += 10) {
        const int x = int(double(s) * kRate / perColumn);
        for (int y = 0; y < (s % 60 == 0 ? kTicks : kTicks / 2); ++y)
            put(x, height - kTicks + y, Rgb(230, 230, 230));
    }
    return WritePngImage(path, image);
}

}  // namespace

CBenchApp theApp;

int main(int argc, char** argv)
{
    int runsWanted = kScenarios;
    int seconds = 0;
    std::string picture;
    PerfCommandLine commandLine("Records the program's sound over a benchmark cycle (run from the build folder) and\n"
                                "prints its clipping and levels.");
    commandLine.Int("--runs", "<n>", "records n runs of the cycle (1..3, default 3: the whole cycle)", runsWanted, 1,
                    kScenarios);
    commandLine.Int("--seconds", "<n>", "stops after n seconds (1..3600) when the runs have not ended", seconds, 1,
                    3600);
    commandLine.Text("--png", "<file>", "writes the level plot and spectrogram of the recording to the file",
                     picture);
    commandLine.ReadOrExit(argc, argv);

    // A request made during a frame counts in the phase published after the
    // frame before it.
    GetSoundRequestObservers().uiSound = [](int, float) {
        ++(g_phase.load() == PHASE_OPENING ? g_nUiSoundsOpening : g_nUiSoundsOther);
    };
    GetSoundRequestObservers().music = [](int, float) { ++g_nMusicRequests; };
    DirectSoundTestUseManualOutput(true);
    const bool started = StartProgram(theApp, "sound_cycle", kScreenWidth, kScreenHeight);
    DirectSoundTestUseManualOutput(false);
    IDirectSound8* device = started && g_SoundManager ? g_SoundManager->m_Engine.GetDevice() : nullptr;
    if (!device || !IsMono16(device)) {
        std::fprintf(stderr, "sound_cycle: the program did not start with its 16-bit mono sound output\n");
        return 1;
    }
    device->AddRef();
    CGameMain* game = theApp.m_pGameMain;

    Recording rec;
    rec.samples.reserve(size_t(kRate) * 60 * 8);
    std::atomic<bool> stop{false};
    std::thread output(RecordOutput, device, std::ref(rec), std::cref(stop));

    const auto start = Clock::now();
    const double limit = seconds > 0 ? seconds : kGiveUpSeconds;
    int runsEnded = 0;
    const auto more = [&] {
        return runsEnded < runsWanted && std::chrono::duration<double>(Clock::now() - start).count() < limit;
    };
    RunProgramLoop(theApp, more, [&] {
        const int scenario = g_iScenarioIndex;
        const int64_t runClock = g_nRunClockMs;
        game->Frame();
        const bool opening = g_bTitlePending && g_iTitlePhase == TITLE_PHASE_OPENING;
        g_phase.store(opening ? PHASE_OPENING : (!g_bTitlePending && g_bBenchStarted) ? PHASE_RUN : PHASE_REST);
        g_cardMs.store(opening ? int32_t(std::min<int64_t>(g_nCardTimerMs, INT32_MAX)) : -1);
        if (RunEndedInFrame(scenario, runClock))
            ++runsEnded;
    });
    stop.store(true);
    output.join();
    device->Release();

    PrintFigures(rec);
    if (!picture.empty() && !WritePicture(rec, picture))
        std::fprintf(stderr, "sound_cycle: cannot write %s\n", picture.c_str());
    std::fflush(stdout);
    CloseProgram(theApp);
    if (runsEnded < runsWanted && seconds == 0) {
        std::fprintf(stderr, "sound_cycle: %d of %d runs ended\n", runsEnded, runsWanted);
        return 1;
    }
    return 0;
}
