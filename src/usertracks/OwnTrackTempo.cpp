/*
 * Finds the tempo of the user's own track as a coroutine, by beat analysis or by the classic
 * detector. A steady beat grid is stored and announced as a whole BPM; in the remaining cases
 * control falls through to the classic detector at the end.
 */
#include "usertracks/OwnTrackTempo.hpp"

#include <cmath>
#include <memory>

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "usertracks/BPMDetector.hpp"
#include "usertracks/BeatTracker.hpp"
#include "usertracks/UserTrackBeats.hpp"

namespace Lumenrun {

// `filename` is taken by value because the coroutine outlives the caller's expression; `context`
// is a reference and must stay alive until the routine ends.
Engine::Routine DetectOwnTrackTempo(Engine::Context& context, std::string filename) {
    const std::string method = context.Prefs().GetString(TempoMethodPreference, TempoMethodBeats);
    if (method == TempoMethodBeats) {
        const auto analysis = std::make_unique<BeatAnalysis>(filename);
        co_await Engine::WaitUntil([&analysis] { return analysis->Done(); });
        // The grid belongs to `analysis`, which therefore has to live until the last use below.
        const BeatGrid& grid = analysis->Grid();
        if (grid.IsSteady()) {
            // The signal carries a whole number, so 127.6 is sent as 128, while the stored grid
            // keeps the fraction.
            const auto bpm = static_cast<int32_t>(std::lround(grid.tempo));
            try {
                UserTrackBeats::Store(context.DataFolder(), filename,
                                      {grid.tempo, grid.firstBeat, grid.confidence});
            } catch (const std::exception& e) {
                // A failed store is only logged; the tempo is still announced.
                Engine::Log::Warning(std::string("Beat grid not stored: ") + e.what());
            }
            Engine::Log::Info("Beat grid of " + filename + ": " + std::to_string(grid.tempo) + " BPM from " +
                              std::to_string(grid.firstBeat) + " s, confidence " +
                              std::to_string(grid.confidence));
            context.Signals().Send(SignalOnBpmDetected{bpm});
            co_return;
        }
        Engine::Log::Info(analysis->Error().empty()
                              ? "No steady beat in " + filename + " (confidence " +
                                    std::to_string(grid.confidence) + "): the classic tempo detector decides"
                              : "Beat analysis of " + filename + " failed (" + analysis->Error() +
                                    "): the classic tempo detector decides");
    } else if (method != TempoMethodClassic) {
        Engine::Log::Warning("Unknown tempoMethod '" + method + "': the classic tempo detector decides");
    }
    co_await BPMDetector::StartDetectingBPMFromFile(context, std::move(filename), true);
}

}  // namespace Lumenrun
