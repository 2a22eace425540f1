// Audio benchmarks: decoding a 4-minute mp3 (against ffmpeg and mpg123 on the same file when they
// are installed), the cost of the mixing callback, and how far the game clock strays from the
// heard position over a 3-minute song on a jittery callback device; the decode's peak memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tests/platform/audio/SimulatedCallbackDevice.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioPlayer.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/SdlAudioDevice.hpp"
#include "support/BenchAudio.hpp"

namespace {

constexpr int kRate = 44100;

// Four minutes of a busy stereo signal (chords, a bass line, noise bursts), so the encoder works as
// hard as on music.
std::vector<float> Song(double seconds) {
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> data(frames * 2);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int bar = static_cast<int>(t / 2.0);
        const double root = 110.0 * std::pow(2.0, (bar % 4) * 5 / 12.0);
        double v = 0.0;
        for (double ratio : {1.0, 1.25, 1.5, 2.0})
            v += 0.12 * std::sin(2 * std::numbers::pi * root * ratio * t);
        v += 0.2 * std::sin(2 * std::numbers::pi * root / 2 * t) * (std::fmod(t, 0.5) < 0.25 ? 1.0 : 0.3);
        const double beat = std::fmod(t, 0.5);
        const float hat = beat < 0.03 ? noise(random) * 0.3f : 0.0f;
        data[i * 2] = static_cast<float>(v) + hat;
        data[i * 2 + 1] = static_cast<float>(v * 0.9) - hat;
    }
    return data;
}

const std::string& SongMp3() {
    static const std::string path =
        BenchSupport::CachedMp3("glowdash-bench-4min.mp3", 2, kRate, [] { return Song(240.0); });
    return path;
}

void BM_DecodeMp3FourMinutes(benchmark::State& state) {
    const auto& path = SongMp3();
    int64_t frames = 0;
    for (auto _ : state) {
        Engine::AudioDecoder decoder(Engine::AudioInput::File(path));
        auto data = decoder.DecodeAll();
        frames = static_cast<int64_t>(data.size() / 2);
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["seconds_of_audio"] = static_cast<double>(frames) / kRate;
}
BENCHMARK(BM_DecodeMp3FourMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Resident memory of this process in KiB ("VmRSS", or the peak "VmHWM"), from /proc.
long ProcStatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Peak memory of decoding the whole 4-minute mp3 (from the file, and from bytes in memory as a
// finished download is) against the decoded size: the process's resident peak is reset before
// each decode (/proc/self/clear_refs), so the counter peak_over_decoded is what the decode added at
// its peak, input bytes and decoder state included, divided by the decoded floats' size.
void BM_DecodeMp3PeakMemory(benchmark::State& state) {
    const bool fromMemory = state.range(0) == 1;
    const auto& path = SongMp3();
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    double worst = 0, decodedMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = ProcStatusKiB("VmRSS");
        if (!(std::ofstream("/proc/self/clear_refs") << "5")) {
            state.SkipWithError("cannot reset the peak (/proc/self/clear_refs)");
            return;
        }
        state.ResumeTiming();
        Engine::SharedBytes bytes =
            fromMemory ? std::make_shared<const std::vector<uint8_t>>(file) : Engine::SharedBytes{};
        Engine::AudioDecoder decoder(fromMemory ? Engine::AudioInput::Memory(bytes)
                                                : Engine::AudioInput::File(path));
        bytes.reset();  // the decoder holds the bytes, as for a download
        auto data = decoder.DecodeAll();
        benchmark::DoNotOptimize(data.data());
        const long peak = ProcStatusKiB("VmHWM");
        const double decoded = static_cast<double>(data.size() * sizeof(float)) / 1024.0;
        worst = std::max(worst, static_cast<double>(peak - before) / decoded);
        decodedMiB = decoded / 1024.0;
    }
    state.counters["decoded_MiB"] = decodedMiB;
    state.counters["peak_over_decoded"] = worst;
    state.SetLabel(fromMemory ? "memory" : "file");
}
BENCHMARK(BM_DecodeMp3PeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_FfmpegDecodeToNull(benchmark::State& state) {
    if (!BenchSupport::HasCommand("ffmpeg")) {
        state.SkipWithError("ffmpeg not installed");
        return;
    }
    const std::string command = "ffmpeg -nostdin -v quiet -i '" + SongMp3() + "' -f null - >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_Mpg123DecodeToNull(benchmark::State& state) {
    if (!BenchSupport::HasCommand("mpg123")) {
        state.SkipWithError("mpg123 not installed");
        return;
    }
    const std::string command = "mpg123 -q -t '" + SongMp3() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mpg123 failed");
            return;
        }
    }
}
BENCHMARK(BM_Mpg123DecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

constexpr const char* kMixer = R"({"groups": [{"name": "Pitch Group", "effects": [
    {"type": "lowpass", "cutoff": 22000, "expose": "LowpassFreq"},
    {"type": "pitchshifter", "pitch": 1, "expose": "PitchValue"}]}]})";

// One callback's work for the game's mix: the song at rate 1.3 through the pitch group (low-pass
// at 2 kHz, pitch 1/1.3) and a bell on a second player straight to the output. The counter
// core_fraction is the share of one core that this costs in real time at 44.1 kHz.
void BM_MixCallback(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    Engine::AudioSystem system(kRate);
    auto mixer = Engine::AudioMixer::FromText(system, "AudioMixer", kMixer);
    mixer->SetFloat("PitchValue", 1.0f / 1.3f);
    mixer->SetFloat("LowpassFreq", 2000.0f);
    Engine::AudioPlayer song(system), bell(system);
    song.SetClip(Engine::AudioClip::Create("song", 2, kRate, Song(20.0)));
    song.SetLoop(true);
    song.SetPitch(1.3f);
    song.SetOutputAudioMixerGroup(mixer->FindMatchingGroups("Pitch Group")[0]);
    bell.SetClip(Engine::AudioClip::Create("bell", 2, kRate, Song(0.5)));
    bell.SetLoop(true);
    song.Play();
    bell.Play();
    std::vector<float> out(static_cast<size_t>(block) * 2);
    for (auto _ : state) {
        system.Render(out.data(), block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["core_fraction"] =
        benchmark::Counter(static_cast<double>(block) / kRate,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixCallback)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Three minutes of a song on a device that calls back every 1024 frames, up to 6 ms late, read by
// a 60 Hz frame loop with uneven frames. Counters: the largest and mean distance between the
// player's time and the position being heard (in milliseconds of real time), and the drift
// (the same distance over the last second).
void BM_ClockStrayOverThreeMinutes(benchmark::State& state) {
    const float rate = static_cast<float>(state.range(0)) / 10.0f;
    double worst = 0.0, sum = 0.0, end = 0.0;
    long samples = 0;
    for (auto _ : state) {
        Engine::AudioSystem system(kRate);
        TestSupport::SimulatedCallbackDevice device(system, 1024, 0.006, 3);
        auto mixer = Engine::AudioMixer::FromText(system, "AudioMixer", kMixer);
        mixer->SetFloat("PitchValue", 1.0f / rate);
        Engine::AudioPlayer player(system);
        // Silence keeps the run fast; the mix path (rate, pitch group) is the game's.
        player.SetClip(
            Engine::AudioClip::Create("song", 2, kRate, std::vector<float>(size_t{200} * kRate * 2, 0.0f)));
        player.SetPitch(rate);
        player.SetOutputAudioMixerGroup(mixer->FindMatchingGroups("Pitch Group")[0]);
        device.AdvanceTo(0.25);
        player.Play();
        double start = 0;
        {
            auto lock = system.Lock();
            start = static_cast<double>(system.FramesRendered());
        }
        const double latency = mixer->FindMatchingGroups("Pitch Group")[0]->LatencyFrames();
        worst = sum = end = 0.0;
        samples = 0;
        const int frames = static_cast<int>(180.0 / rate * 60);
        for (int f = 1; f <= frames; ++f) {
            device.AdvanceTo(0.25 + f / 60.0 + (f % 7) * 0.0007);
            const double t = player.timePrecise();
            const double ideal = std::max(0.0, (device.TrueHeardFrame() - latency - start) / kRate * rate);
            const double error = std::abs(t - ideal) / rate;
            if (f > 30) {
                worst = std::max(worst, error);
                sum += error;
                ++samples;
            }
            if (f > frames - 60) end = std::max(end, error);
        }
    }
    state.counters["max_ms"] = worst * 1000.0;
    state.counters["mean_ms"] = samples > 0 ? sum / static_cast<double>(samples) * 1000.0 : 0.0;
    state.counters["last_second_max_ms"] = end * 1000.0;
}
BENCHMARK(BM_ClockStrayOverThreeMinutes)->Arg(10)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same over a real SDL device in real time (SDL's "dummy" driver, which needs no sound card),
// with a 60 Hz sleeping frame loop. Runs only with GLOWDASH_BENCH_REALTIME=1 (about 5 minutes).
// Counters: distance from the device-derived heard position (max, mean), and the clock's drift
// against the steady wall clock (slope of a line fitted over the run, in ms per minute).
void BM_SdlClockThreeMinutesRealtime(benchmark::State& state) {
    if (std::getenv("GLOWDASH_BENCH_REALTIME") == nullptr) {
        state.SkipWithError("set GLOWDASH_BENCH_REALTIME=1 to run (3 minutes of song in real time)");
        return;
    }
    const float rate = static_cast<float>(state.range(0)) / 10.0f;
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    double worst = 0.0, sum = 0.0, slope = 0.0;
    long samples = 0;
    for (auto _ : state) {
        Engine::AudioSystem system(kRate);
        Engine::SdlAudioDevice device(system, 1024);
        auto mixer = Engine::AudioMixer::FromText(system, "AudioMixer", kMixer);
        mixer->SetFloat("PitchValue", 1.0f / rate);
        const auto group = mixer->FindMatchingGroups("Pitch Group")[0];
        Engine::AudioPlayer player(system);
        player.SetClip(
            Engine::AudioClip::Create("song", 2, kRate, std::vector<float>(size_t{200} * kRate * 2, 0.0f)));
        player.SetPitch(rate);
        player.SetOutputAudioMixerGroup(group);
        double start = 0;
        player.Play();
        {
            auto lock = system.Lock();
            start = static_cast<double>(system.FramesRendered());
        }
        const auto t0 = std::chrono::steady_clock::now();
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        long n = 0;
        worst = sum = 0.0;
        samples = 0;
        while (true) {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double t = player.timePrecise();
            double heard = 0;
            {
                auto lock = system.Lock();
                heard = system.HeardFrame();
            }
            if (t >= 180.0 - 0.5) break;
            const double ideal = std::max(0.0, (heard - group->LatencyFrames() - start) / kRate * rate);
            if (wall > 1.0) {
                const double error = std::abs(t - ideal) / rate;
                worst = std::max(worst, error);
                sum += error;
                ++samples;
                const double off = t / rate - wall;  // clock minus wall, in real seconds
                sx += wall;
                sy += off;
                sxx += wall * wall;
                sxy += wall * off;
                ++n;
            }
        }
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    }
    state.counters["max_ms"] = worst * 1000.0;
    state.counters["mean_ms"] = samples > 0 ? sum / static_cast<double>(samples) * 1000.0 : 0.0;
    state.counters["drift_vs_wall_ms_per_min"] = slope * 60.0 * 1000.0;
}
BENCHMARK(BM_SdlClockThreeMinutesRealtime)
    ->Arg(10)
    ->Arg(13)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
