/*
 * Measures how far the hero's landings on tiles stand from the sound of their notes. `MeasureSync`
 * writes a throwaway asset folder whose song has a click at every note, lets the autoplay bot play
 * it on a virtual audio device, and after each frame feeds the captured audio to a click detector
 * and records the tiles reached. Landings and clicks share one clock, the audio frames rendered
 * since capture began. After the run each landing is paired with its nearest click and `Summarise`
 * condenses the groups.
 */
#include "app/SyncMeasure.hpp"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/PlayScene.hpp"
#include "content/demo/ClickTrack.hpp"
#include "core/CsvLine.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/MapReader.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/VirtualAudioDevice.hpp"
#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "save/DataSaver.hpp"

namespace Glowdash::App {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSongId = "sync_song";
// Seconds. A landing with no click this near stays unpaired and counts in no error figure.
constexpr double kPairWindow = 0.06;
constexpr int kClickTrackBpm = 120;
constexpr double kClickTrackSeconds = 20.0;
constexpr const char* kMapHeader =
    "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";

struct TempFolder {
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "glowdash-sync-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        // A destructor must not throw, so a failed delete is ignored. `remove_all` deletes the
        // links made by `WriteSongAssets` without following them, which keeps the shipped settings
        // whole.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path path;
};

struct SongAssets {
    int bpm = kClickTrackBpm;
    double seconds = 0;
    std::vector<double> notes;  // times of the tile notes, sorted (every note has a click)

    // Whether a block at `songTime` (across passes) is a tile of the notes: the level also has a
    // start tile at the beginning of every pass, which makes no sound, and orbs and hoops are
    // flown through rather than landed on.
    bool IsTileNote(double songTime) const {
        // Folds a time of a later pass back into the first: with a 20 s click track, 21.0 becomes
        // 1.0 and matches the note there, while 20.0 becomes 0, the start tile, and matches none.
        // Needs `seconds` above 0.
        const double t = std::fmod(songTime, seconds);
        // Starts 2 ms early, since rounding may put `t` just past its note and a search from `t`
        // itself would then give the next one.
        const auto it = std::lower_bound(notes.begin(), notes.end(), t - 0.002);
        return it != notes.end() && std::abs(*it - t) <= 0.002;
    }
};

// The song's catalogue line, note map and audio (clicks on channel 0) in `assets`.
SongAssets WriteSongAssets(const fs::path& assets, const SyncOptions& options) {
    const Engine::Resources shipped = Engine::Resources::Default();
    fs::create_directories(assets / "mp3");
    fs::create_directories(assets / "Maps");
    fs::create_directory_symlink(shipped.Root() / "settings", assets / "settings");
    fs::create_symlink(shipped.Root() / "AudioMixer.json", assets / "AudioMixer.json");

    SongAssets song;
    std::vector<double> times;
    std::vector<float> audio;  // interleaved stereo
    int rate = 44100;
    std::string map;
    if (options.song == "click") {
        song.seconds = options.maxSeconds > 0 ? options.maxSeconds : kClickTrackSeconds;
        std::ostringstream text;
        text << kMapHeader;
        // A click each 0.5 s, one beat at 120 BPM, from 1.0 s up to but not at the last second: 20
        // s gives 36 notes, the last at 18.5 s. A length of 2 s or less gives none.
        for (int i = 0; 1.0 + 0.5 * i < song.seconds - 1.0; ++i) {
            times.push_back(1.0 + 0.5 * i);
            text << "0,Single,False,False," << times.back() << ",60,0," << i << ',' << i + 1 << '\n';
        }
        map = text.str();
        audio = Lumenrun::Demo::RenderClickTrack(rate, times, song.seconds);
    } else {
        const auto catalogue = shipped.LoadText("Content.csv");
        if (!catalogue) throw std::runtime_error("the built-in catalogue does not load");
        std::istringstream lines(*catalogue);
        std::string line;
        std::vector<std::string> fields;
        while (std::getline(lines, line)) {
            auto f = GameTools::SplitCsvLine(line);
            if (f.size() >= 11 && f[4] == options.song) {
                fields = std::move(f);
                break;
            }
        }
        if (fields.empty()) throw std::runtime_error("no catalogue song " + options.song);
        song.bpm = std::stoi(fields[5]);
        const auto mapText = shipped.LoadText("Maps/" + fields[10] + ".csv");
        if (!mapText) throw std::runtime_error("no note map " + fields[10]);
        const auto file = Engine::ResolveAudioResource(shipped, "mp3/" + fields[9]);
        if (!file) throw std::runtime_error("no audio for " + options.song + " (build the demo songs)");
        Engine::AudioDecoder decoder(Engine::AudioInput::File(file->string()));
        rate = decoder.SampleRate();
        const std::vector<float> music = decoder.DecodeAll();
        const int channels = decoder.Channels();
        auto frames = music.size() / static_cast<size_t>(channels);
        if (options.maxSeconds > 0) frames = std::min(frames, static_cast<size_t>(options.maxSeconds * rate));
        song.seconds = static_cast<double>(frames) / rate;
        // The notes inside the song (and one second before its end, as the level needs a last hop).
        std::istringstream mapLines(*mapText);
        std::ostringstream kept;
        std::getline(mapLines, line);
        kept << line << '\n';
        for (const auto& note : GameTools::MapReader::ReadMap(*mapText)) {
            if (note->timeAppear > song.seconds - 1.0) continue;
            times.push_back(note->timeAppear);
            if (note->stringIndex == 0) song.notes.push_back(note->timeAppear);
        }
        while (std::getline(mapLines, line)) {
            const auto f = GameTools::SplitCsvLine(line);
            if (f.size() > 4 && std::stod(f[4]) <= song.seconds - 1.0) kept << line << '\n';
        }
        map = kept.str();
        audio = Lumenrun::Demo::RenderClickTrack(rate, times, song.seconds, 0.9f);
        for (size_t i = 0; i < frames; ++i) {
            float mono = 0;
            for (int c = 0; c < channels; ++c)
                mono += music[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            // Channel 1 gets the music as the mean of its channels, while channel 0 keeps the
            // clicks alone, so that in the file the music cannot cover them or pass for them.
            audio[i * 2 + 1] = mono / static_cast<float>(channels);
        }
    }
    std::sort(times.begin(), times.end());
    if (options.song == "click") song.notes = times;
    std::sort(song.notes.begin(), song.notes.end());
    // Taken again from the samples rendered (two per frame), because `IsTileNote` wraps at this
    // length and an error would grow with each pass.
    song.seconds = static_cast<double>(audio.size()) / 2.0 / rate;
    std::ofstream(assets / "Maps" / "sync.csv") << map;
    Engine::WriteAudioFile((assets / "mp3" / "sync.wav").string(), Engine::AudioFileFormat::Wav, 2, rate,
                           audio);
    // Columns 9 and 10 must name the files just written, `mp3/sync.wav` and `Maps/sync.csv`, and
    // column 4 must be the id `MeasureSync` selects.
    std::ofstream(assets / "Content.csv")
        << "0 Name, 1 Index, 2 MostPlayed, 3 IsTutorial, 4 SongId, 5 BPM, 6 DirectUrl, 7 PriceType, 8 "
           "PriceValue, 9 MainThemClip.name, 10 MapCSV.name, 11 StartH, 12 EndH\n"
        << "\"Sync;" << options.song << "\",1,False,False," << kSongId << ',' << song.bpm
        << ",,SCORE,0,sync,sync,320,50\n";
    return song;
}

struct FrameSample {
    double time = 0;  // device seconds
    double distance = 0;
};

// Interpolates between the two sorted values around the rank; an empty list gives 0. For 10, 20,
// 30, 40 and p 0.95 the rank is 2.85, so the result is 30 + 10 * 0.85 = 38.5.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto low = static_cast<size_t>(std::floor(rank));
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

}  // namespace

// The mean, percentile and maximum use absolute errors, the bias signed ones: 5 and -5 ms give a
// mean of 5 and a bias of 0. Unpaired landings are only counted.
SyncFigures Summarise(const std::vector<SyncLanding>& landings) {
    SyncFigures out;
    std::vector<double> errors;
    double signedSum = 0;
    for (const auto& l : landings) {
        ++out.landings;
        if (!l.paired) {
            ++out.unpaired;
            continue;
        }
        errors.push_back(std::abs(l.errorMs()));
        signedSum += l.errorMs();
    }
    if (errors.empty()) return out;
    double sum = 0;
    for (const double e : errors) sum += e;
    out.meanMs = sum / static_cast<double>(errors.size());
    out.biasMs = signedSum / static_cast<double>(errors.size());
    out.p95Ms = Percentile(errors, 0.95);
    out.maxMs = *std::max_element(errors.begin(), errors.end());
    return out;
}

SyncReport MeasureSync(const SyncOptions& options) {
    SyncReport report;
    report.song = options.song;
    report.fps = options.fps;
    try {
        // Written as a negation so that NaN is rejected too; the rate is a divisor below.
        if (!(options.fps > 0)) throw std::runtime_error("the frame rate must be positive");
        TempFolder temp;
        const SongAssets song = WriteSongAssets(temp.path / "assets", options);

        Engine::ContextOptions contextOptions;
        contextOptions.dataFolder = temp.path / "data";
        contextOptions.assetsRoot = temp.path / "assets";
        contextOptions.fixedFrameSeconds = 1.0 / options.fps;
        contextOptions.seed = 7;
        fs::create_directories(contextOptions.dataFolder);
        auto context = std::make_unique<Engine::Context>(contextOptions);
        Lumenrun::PlayerPreferences::SetAudioOffsetMs(context->Prefs(), options.audioOffsetMs);
        Lumenrun::DataSaver::Install(contextOptions.dataFolder);
        Engine::VirtualAudioDevice* device = context->Audio().Virtual();
        if (device == nullptr) throw std::runtime_error("no virtual audio device");
        Engine::AudioSystem& system = context->Audio().System();
        const int rate = system.SampleRate();

        AutoplayOptions bot;
        bot.accuracy = 1.0f;
        bot.missAtProgress = options.missAt;
        bot.secondChance = SecondChanceAnswer::LEAVE;
        AutoplayOutcome outcome;
        RegisterPlayScene(*context, bot, &outcome);
        Lumenrun::Session::Instance().AdditionalLoopCount = options.loops;
        Lumenrun::Session::Instance().SelectedSongId = kSongId;

        struct Reached {
            float blockZ;
            float distance;
        };
        // Filled by the handler during `Step` and worked off after it, when the frame's audio time
        // is known.
        std::vector<Reached> reached;
        bool secondChanceTaken = false;
        context->Signals().Subscribe<Lumenrun::SignalBlockReached>(
            &reached, [&reached](const Lumenrun::SignalBlockReached& s) {
                reached.push_back({s.BlockZ, s.Distance});
            });
        context->Signals().Subscribe<Lumenrun::SignalSecondChance>(
            &secondChanceTaken, [&](const Lumenrun::SignalSecondChance& s) {
                // The CONTINUE sent below is a signal of the same type; without this check it
                // could come back here and be answered again, without end.
                if (s.Code != Lumenrun::SignalSecondChance::CODE_ASK) return;
                secondChanceTaken = true;
                context->Signals().Send(
                    Lumenrun::SignalSecondChance(Lumenrun::SignalSecondChance::CODE_CONTINUE));
            });

        // Zero of the landings' clock. Read just before capture starts, with no step between, so
        // that it matches the first captured sample, from which the onsets count.
        int64_t captureStart = 0;
        {
            auto lock = system.Lock();
            captureStart = system.FramesRendered();
        }
        device->SetCapture(true);
        context->LoadScene(PlaySceneName());
        context->Scenes().ApplyPending();
        Lumenrun::ApplyAudioPreferences(*context);

        Lumenrun::Demo::ClickOnsetDetector detector(rate);
        // The last frame's sample; none before the first frame of the run and after a fall.
        FrameSample previous;
        bool hasPrevious = false;
        const double passes = options.loops + 1.0;
        // Song time over all passes plus 40 s of slack: 20 s with one extra loop at 60 fps allows
        // (20 * 2 + 40) * 60 = 4800 frames. The wall-clock deadline covers steps that are slow
        // rather than many.
        const auto maxFrames = static_cast<int64_t>((song.seconds * passes + 40.0) * options.fps);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (int64_t frame = 0; frame < maxFrames && !outcome.done; ++frame) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the run did not end");
            reached.clear();
            context->Step();
            // Taken every frame, ahead of the `continue` below: audio left out here would shift
            // all later onsets against the landings.
            const std::vector<float> captured = device->TakeCaptured();
            detector.Feed(captured.data(), captured.size() / 2);

            Engine::GameObject* play = context->Find("GameController");
            auto* sound = play != nullptr ? play->GetComponent<Lumenrun::SoundEngine>() : nullptr;
            auto* controller = play != nullptr ? play->GetComponent<Lumenrun::GameController>() : nullptr;
            if (sound == nullptr || controller == nullptr) continue;
            double now = 0;
            {
                auto lock = system.Lock();
                now = static_cast<double>(system.FramesRendered() - captureStart) / rate;
            }
            const float step = Common::InstanceBox::Get<Lumenrun::GameSettings>()->PlatformStep;
            const double distance =
                Lumenrun::GameController::DistanceAt(sound->GetAudioPosition(), step, song.bpm);
            for (const Reached& r : reached) {
                // Distance per second is step * BPM / 60, so dividing gives song time: with a step
                // of 4 at 120 BPM, Z 168 is 168 / 8 = 21 s.
                if (!song.IsTileNote(r.blockZ / (step * song.bpm / 60.0))) continue;
                SyncLanding landing;
                landing.landing = now;
                landing.frame = now;
                landing.blockZ = r.blockZ;
                // The tile was passed between two frames, so its time is interpolated by distance:
                // from 10 at 1.000 s to 12 at 1.016 s, a block at 11.5 gives f 0.75 and 1.012 s.
                // Otherwise the landing keeps the frame's time.
                if (hasPrevious && r.distance > previous.distance && r.blockZ >= previous.distance &&
                    r.blockZ <= r.distance) {
                    const double f = (r.blockZ - previous.distance) / (r.distance - previous.distance);
                    landing.landing = previous.time + f * (now - previous.time);
                }
                landing.pass = sound->LoopCounter();
                landing.afterSecondChance = secondChanceTaken;
                report.landings.push_back(landing);
            }
            previous = FrameSample{now, distance};
            // A sample from a fall is not used by the next frame: the distance need not run evenly
            // from there, and interpolating could give a false time.
            hasPrevious = !(controller->IsDying() || controller->IsDeath());
        }
        context->Signals().UnregisterAll(&reached);
        context->Signals().UnregisterAll(&secondChanceTaken);
        if (outcome.error) throw std::runtime_error(*outcome.error);
        if (!outcome.done) throw std::runtime_error("the run did not reach its end");

        const std::vector<double>& onsets = detector.Onsets();
        report.onsets = static_cast<int>(onsets.size());
        double frameSum = 0;
        int framePaired = 0;
        for (size_t i = 0; i < report.landings.size(); ++i) {
            SyncLanding& l = report.landings[i];
            // The nearest click is the first at or after the landing or the one before it: for
            // 1.010 with clicks at 1.002 and 1.500, the step back finds 1.002, 8 ms away. With no
            // onsets, `best` stays far outside the window.
            const auto it = std::lower_bound(onsets.begin(), onsets.end(), l.landing);
            double best = 1e9;
            if (it != onsets.end()) best = *it;
            if (it != onsets.begin() && std::abs(*(it - 1) - l.landing) < std::abs(best - l.landing))
                best = *(it - 1);
            if (std::abs(best - l.landing) <= kPairWindow) {
                l.onset = best;
                l.paired = true;
                // The same click measured from the frame's time instead of the interpolated one,
                // which shows the error that whole frames add.
                frameSum += std::abs(l.frame - best) * 1000.0;
                ++framePaired;
            }
        }
        report.frameMeanMs = framePaired > 0 ? frameSum / framePaired : 0;
        std::vector<SyncLanding> rateOne, raised, after;
        for (const auto& l : report.landings) {
            // Tested first, so a landing after the second chance counts there whatever its pass;
            // each landing falls into exactly one group.
            if (l.afterSecondChance)
                after.push_back(l);
            else if (l.pass == 0)
                rateOne.push_back(l);
            else
                raised.push_back(l);
        }
        report.rateOne = Summarise(rateOne);
        report.raised = Summarise(raised);
        report.afterSecondChance = Summarise(after);
        report.all = Summarise(report.landings);
        // Ends the context while `outcome`, whose address was given to `RegisterPlayScene`, and
        // the temporary folder still exist.
        context.reset();
    } catch (const std::exception& e) {
        report.error = e.what();
    }
    return report;
}

}  // namespace Glowdash::App
