// The tempo of a music file being imported as an own track.
//
// `DetectOwnTrackTempo` is the import's detection routine: it ends by sending
// SignalOnBpmDetected with the whole-number tempo (0: the import failed). By the preference
// "tempoMethod":
// - "beats" (the default): the beat tracker analyses the whole file on a worker thread (the frame
//   keeps running; stopping the routine cancels it). A steady beat is kept: its grid is stored
//   beside the save for the file (UserTrackBeats) and the tempo sent is the tracker's, rounded.
//   Without a steady beat (speech, ambient, silence) the classic detector decides, as below.
// - "classic": BPMDetector.StartDetectingBPMFromFile, and no grid is stored.
#pragma once

#include <string>

#include "platform/engine/Routine.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

inline constexpr const char* TempoMethodPreference = "tempoMethod";
inline constexpr const char* TempoMethodBeats = "beats";
inline constexpr const char* TempoMethodClassic = "classic";

Engine::Routine DetectOwnTrackTempo(Engine::Context& context, std::string filename);

}  // namespace Lumenrun
