// Scripted interface runs: a script of one command per line drives the game as a player would,
// through injected pointer and key events, and checks what the screens show.
//
// Script text: one command per line; blank lines and lines starting with "#" are skipped;
// arguments are split at spaces, the last argument of `expect` is the rest of the line. Positions are pixels
// of the 1280 x 720 reference screen (y down), scaled to the real screen. Commands:
//   click PATH            press and release the button at that object path (or the first active
//                         object of that name); fails when none is active and interactable, or
//                         when another object covers its centre
//   tap X Y               press and release at a point
//   drag X1 Y1 X2 Y2 [S]  press, move over S seconds of game time (default 0.3), release
//   key NAME              press and release a key (Engine key names: "Escape", "Space", "A", ...)
//   press KEY [S]         press a key, hold it S seconds of game time (default 0: up the next
//                         frame), release it; a held arrow repeats its lane step
//   pad NAME VALUE        a game controller's button ("A", "B", "Start", "DPadLeft", ...: VALUE
//                         1 presses it, 0 releases it) or axis ("LeftX", "LeftY", ...: VALUE
//                         -1 .. 1, where the stick now stands)
//   type TEXT             type the rest of the line as text input (what an open console reads)
//   drop PATH             drop the file at PATH (the rest of the line) onto the window: sends
//                         `Engine::FileDroppedSignal` with its absolute path, as the window does
//   wait S                wait S seconds of game time
//   frames N              wait N frames
//   until PATH [S]        wait until that object is active (fails after S seconds, default 10, of
//                         game time and at least as long on the wall clock)
//   gone PATH [S]         wait until no object at that path is active (the same limit)
//   expect PATH TEXT      the text widget at PATH (or its first text child) contains TEXT
//   scene NAME            the active scene is NAME
//   screenshot FILE       write the current frame as a PNG (through the host's screenshot call)
//   state                 print one JSON line: the active scene, the save's orbs, purchased and
//                         equipped skins, every song record, the last toasts, the paths of the
//                         active interactable buttons and the button the focus ring shows (or null)
// `ParseScript` rejects an unknown command or a wrong argument count with `ScriptError`
// ("script line N: ..."). The runner fails at the first failed command with the same form of
// message and stops; after the last command it is finished. Either way it asks the context to quit
// when `QuitWhenDone` is set.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Math.hpp"

namespace Engine {
class EventSystem;
class GameObject;
}  // namespace Engine

namespace Glowdash::App {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptCommand {
    int32_t line = 0;  // 1-based line in the script
    std::string name;
    std::vector<std::string> args;
};

std::vector<ScriptCommand> ParseScript(const std::string& text);

class ScriptRunner : public Lumenrun::ReceiverComponentOf<Lumenrun::SignalShowToast> {
public:
    static constexpr double DefaultUntilSeconds = 10.0;
    static constexpr double DefaultDragSeconds = 0.3;
    static constexpr float ReferenceWidth = 1280.0f;
    static constexpr float ReferenceHeight = 720.0f;
    static constexpr std::size_t KeptToasts = 5;

    std::vector<ScriptCommand> commands;
    bool QuitWhenDone = true;
    // Where `state` lines go (standard output when unset).
    std::function<void(const std::string&)> Print;
    // Writes the current frame to a file; throws on failure. Unset: `screenshot` fails.
    std::function<void(const std::string&)> Screenshot;

    bool Finished() const { return finished_; }
    bool Failed() const { return error_.has_value(); }
    const std::optional<std::string>& Error() const { return error_; }
    // The state line `state` prints.
    std::string StateJson() const;

    void HandleSignal(const Lumenrun::SignalShowToast& signal) override;

    void Awake() override;
    void Update() override;

private:
    // Runs the current command for this frame; true when it is done.
    bool Step(const ScriptCommand& command);
    void Fail(const ScriptCommand& command, const std::string& why);
    void Done();
    Engine::Vector2 ToWindow(const std::string& x, const std::string& y) const;
    Engine::GameObject* FindActive(const std::string& path) const;

    std::unique_ptr<Engine::EventSystem> events_;
    std::size_t next_ = 0;
    double elapsed_ = 0;                               // game seconds spent in the current command
    int64_t frameCount_ = 0;                           // frames spent in the current command
    std::chrono::steady_clock::time_point wallStart_;  // when the current command began
    bool begun_ = false;                               // the current command has had its first frame
    bool started_ = false;  // the current command's first action is done (a drag's press)
    bool finished_ = false;
    std::optional<std::string> error_;
    std::vector<std::string> toasts_;
};

// A runner for `commands` on a new object kept across scene loads.
ScriptRunner& CreateScriptRunner(Engine::Context& ctx, std::vector<ScriptCommand> commands);

}  // namespace Glowdash::App
