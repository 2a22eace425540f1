/*
 * Runs a text script against the live game, for driving the interface and checking what it shows.
 * ParseScript turns the text into checked commands, and Update works through them, calling Step
 * each frame until the current command reports that it is over. Step acts through injected input
 * events, signals and object lookups, so the game reacts as it does to a player. The frame and
 * time counters belong to the current command and restart with it. The first failure is stored
 * with its script line and stops the run; CreateScriptRunner keeps the runner alive across scene
 * loads.
 */
#include "app/ScriptRunner.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/NumberText.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileDroppedSignal.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/input/Gamepad.hpp"
#include "platform/input/Keys.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Focus.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"

namespace Glowdash::App {

namespace {

// How many arguments a command takes. With `restOfLine`, `max` also marks the argument at which
// splitting at blanks stops.
struct Arity {
    std::size_t min, max;
    bool restOfLine = false;  // the last argument takes the rest of the line
};

// A new command needs an entry here and a branch in Step: without the entry ParseScript refuses
// it, without the branch it fails when it is reached.
const std::map<std::string, Arity, std::less<>>& Commands() {
    static const std::map<std::string, Arity, std::less<>> commands = {
        {"click", {1, 1}},      {"tap", {2, 2}},        {"drag", {4, 5}},  {"wait", {1, 1}},
        {"frames", {1, 1}},     {"until", {1, 2}},      {"gone", {1, 2}},  {"expect", {2, 2, true}},
        {"scene", {1, 1}},      {"screenshot", {1, 1}}, {"state", {0, 0}}, {"key", {1, 1}},
        {"type", {1, 1, true}}, {"drop", {1, 1, true}}, {"press", {1, 2}}, {"pad", {2, 2}},
    };
    return commands;
}

std::string LineError(int32_t line, const std::string& why) {
    return "script line " + std::to_string(line) + ": " + why;
}

// Used while parsing, to refuse bad numbers early, and again while running, to read them. The
// error carries the script line in both cases.
double Number(const ScriptCommand& c, std::size_t i) {
    const std::string& text = c.args.at(i);
    const std::optional<double> value = ParseFiniteNumber(text);
    if (!value) throw ScriptError(LineError(c.line, c.name + " needs a number, got '" + text + "'"));
    return *value;
}

// Builds the path from the object up to its root, putting each parent's name in front, as in
// "InputCanvas/InputSurface/InputPanel".
std::string PathOf(const Engine::GameObject& object) {
    std::string path = object.Name();
    for (const Engine::Transform* t = object.transform().Parent(); t != nullptr; t = t->Parent())
        path = t->gameObject().Name() + "/" + path;
    return path;
}

// The object itself counts as under itself, and a null hit is under nothing. Walking up the
// parents matters because a press on a button may hit its label, which is a child.
bool IsUnder(const Engine::GameObject* hit, const Engine::GameObject& object) {
    for (const Engine::Transform* t = hit ? &hit->transform() : nullptr; t != nullptr; t = t->Parent())
        if (&t->gameObject() == &object) return true;
    return false;
}

void CollectButtons(const Engine::GameObject& object, std::vector<std::string>& out) {
    // An inactive object hides its whole subtree, so the walk stops here. A disabled button, by
    // contrast, is just not listed, and its children are still visited.
    if (!object.ActiveInHierarchy()) return;
    if (const auto* button = object.GetComponent<Engine::UI::Button>();
        button != nullptr && button->IsEnabled() && button->IsInteractable())
        out.push_back(PathOf(object));
    for (const Engine::Transform* child : object.transform().Children())
        CollectButtons(child->gameObject(), out);
}

}  // namespace

// Throws ScriptError at the first bad line, so a script is either accepted whole or not run at
// all. Step relies on these checks and indexes the arguments without testing their count.
std::vector<ScriptCommand> ParseScript(const std::string& text) {
    std::vector<ScriptCommand> out;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Scripts saved with Windows line ends leave a carriage return, which would otherwise
        // become part of the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t begin = line.find_first_not_of(" \t");
        // Blank and comment lines are skipped after being counted, so line numbers in errors match
        // the file. A '#' starts a comment only as the first non-blank character; later in a line
        // it is ordinary text.
        if (begin == std::string::npos || line[begin] == '#') continue;
        ScriptCommand c;
        c.line = number;
        std::size_t end = line.find_first_of(" \t", begin);
        // When the name ends the line, `end` is npos; the length is then far too large and substr
        // cuts it at the end of the line.
        c.name = line.substr(begin, end - begin);
        const auto it = Commands().find(c.name);
        if (it == Commands().end()) throw ScriptError(LineError(number, "unknown command '" + c.name + "'"));
        const Arity arity = it->second;
        std::size_t pos = end;
        while (pos != std::string::npos) {
            pos = line.find_first_not_of(" \t", pos);
            if (pos == std::string::npos) break;
            // In "expect Title GLOW DASH", one argument is stored when "GLOW" is reached, and 1 +
            // 1 equals the maximum of 2, so "GLOW DASH" is taken as one argument. For "type" the
            // maximum is 1, so this happens at the first argument.
            if (arity.restOfLine && c.args.size() + 1 == arity.max) {
                std::string rest = line.substr(pos);
                // `rest` starts with a non-blank character, so the search finds one and only
                // trailing blanks are removed.
                rest.erase(rest.find_last_not_of(" \t") + 1);
                c.args.push_back(std::move(rest));
                break;
            }
            end = line.find_first_of(" \t", pos);
            c.args.push_back(line.substr(pos, end - pos));
            pos = end;
        }
        if (c.args.size() < arity.min || c.args.size() > arity.max) {
            const std::string count = arity.min == arity.max
                                          ? std::to_string(arity.min)
                                          : std::to_string(arity.min) + " to " + std::to_string(arity.max);
            throw ScriptError(LineError(
                number, c.name + " takes " + count + " argument(s), got " + std::to_string(c.args.size())));
        }
        // Numbers are checked now, so a typo fails before the run starts.
        if (c.name == "tap" || c.name == "drag" || c.name == "wait" || c.name == "frames")
            for (std::size_t i = 0; i < c.args.size(); ++i) Number(c, i);
        if ((c.name == "until" || c.name == "gone") && c.args.size() == 2) Number(c, 1);
        if ((c.name == "key" || c.name == "press") && Engine::KeyFromName(c.args[0]) == Engine::Key::Unknown)
            throw ScriptError(LineError(number, "no key named '" + c.args[0] + "'"));
        if (c.name == "press" && c.args.size() == 2 && Number(c, 1) < 0)
            throw ScriptError(LineError(number, "press needs a time of 0 or more"));
        if (c.name == "pad") {
            const bool button = Engine::PadButtonFromName(c.args[0]) != Engine::PadButton::Unknown;
            if (!button && Engine::PadAxisFromName(c.args[0]) == Engine::PadAxis::Unknown)
                throw ScriptError(
                    LineError(number, "no controller button or axis named '" + c.args[0] + "'"));
            // A button accepts any number, since Step only asks whether it is zero; an axis must
            // stay within its range.
            const double value = Number(c, 1);
            if (!button && (value < -1 || value > 1))
                throw ScriptError(LineError(number, "pad needs an axis value from -1 to 1"));
        }
        if ((c.name == "wait" || c.name == "frames") && Number(c, 0) < 0)
            throw ScriptError(LineError(number, c.name + " needs a value of 0 or more"));
        out.push_back(std::move(c));
    }
    return out;
}

void ScriptRunner::Awake() {
    events_ = std::make_unique<Engine::EventSystem>(GetContext());
}

void ScriptRunner::HandleSignal(const Lumenrun::SignalShowToast& signal) {
    toasts_.push_back(signal.Message);
    // Toasts arrive one at a time, so removing the single oldest entry is enough to keep the
    // limit.
    if (toasts_.size() > KeptToasts) toasts_.erase(toasts_.begin());
}

// The first Update of a command clears the counters and already calls Step; later ones add the
// frame's time first. "frames 2" thus sees counts of 0, 1 and 2 and ends on its third Update, and
// the next command begins one Update later.
void ScriptRunner::Update() {
    if (finished_ || error_) return;
    // The end is noticed on the Update after the last command, so that command's effects get a
    // frame too. An empty script finishes at once.
    if (next_ >= commands.size()) {
        Done();
        return;
    }
    // One command at most ends per frame, so the next one sees what this one caused (a click's
    // scene load, a panel's animation start) after the frame has run.
    if (begun_) {
        elapsed_ += GetContext().GetTime().DeltaTime();
        ++frameCount_;
    } else {
        begun_ = true;
        wallStart_ = std::chrono::steady_clock::now();
        elapsed_ = 0;
        frameCount_ = 0;
        // Tells "drag" and "press" whether their opening event has been sent; left set, the next
        // such command would skip its press.
        started_ = false;
    }
    const ScriptCommand& command = commands[next_];
    bool done = false;
    try {
        done = Step(command);
    } catch (const std::exception& e) {
        Fail(command, e.what());
        return;
    }
    // `error_` has to be tested besides `done`, because "expect" and "scene" return true even
    // after a failure.
    if (error_ || !done) return;
    ++next_;
    begun_ = false;
}

Engine::Vector2 ScriptRunner::ToWindow(const std::string& x, const std::string& y) const {
    const Engine::Screen& screen = GetContext().GetScreen();
    ScriptCommand c{0, "position", {x, y}};
    // Scales from the reference size to the real window: in a window twice the reference width, x
    // 100 becomes 200.
    return {static_cast<float>(Number(c, 0) * screen.Width() / ReferenceWidth),
            static_cast<float>(Number(c, 1) * screen.Height() / ReferenceHeight)};
}

// A hidden object is treated like one that does not exist, so "gone" is met by either.
Engine::GameObject* ScriptRunner::FindActive(const std::string& path) const {
    Engine::GameObject* object = GetContext().Find(path);
    return object != nullptr && object->ActiveInHierarchy() ? object : nullptr;
}

// Returns true when the command is over and false to be called again next frame. After Fail the
// result no longer matters, since Update stops on the stored error.
bool ScriptRunner::Step(const ScriptCommand& c) {
    const std::string& name = c.name;
    if (name == "click") {
        Engine::GameObject* object = FindActive(c.args[0]);
        auto* button = object ? object->GetComponent<Engine::UI::Button>() : nullptr;
        if (button == nullptr || !button->IsEnabled() || !button->IsInteractable()) {
            Fail(c, "no active interactable button " + c.args[0]);
            return false;
        }
        auto* rect = object->GetComponent<Engine::UI::RectTransform>();
        if (rect == nullptr) {
            Fail(c, c.args[0] + " has no rect to press");
            return false;
        }
        const Engine::Vector2 at = rect->ScreenRect().Center();
        // A click has to be one a player could make: if something else lies on top at the button's
        // centre, the command fails and names what is in the way.
        Engine::GameObject* hit = events_->Raycast(at);
        if (!IsUnder(hit, *object)) {
            Fail(c, PathOf(*object) + " is covered by " + (hit ? PathOf(*hit) : std::string("nothing")));
            return false;
        }
        events_->Inject(Engine::InputEvent::Down(at));
        events_->Inject(Engine::InputEvent::Up(at));
        events_->Dispatch();
        return true;
    }
    if (name == "type") {
        events_->Inject(Engine::InputEvent::Text(c.args[0]));
        events_->Dispatch();
        return true;
    }
    if (name == "drop") {
        // As the window reports a drop: one full path.
        GetContext().Signals().Send(Engine::FileDroppedSignal{std::filesystem::absolute(c.args[0]).string()});
        return true;
    }
    if (name == "tap") {
        // Unlike "click", this does not look at what lies under the point.
        const Engine::Vector2 at = ToWindow(c.args[0], c.args[1]);
        events_->Inject(Engine::InputEvent::Down(at));
        events_->Inject(Engine::InputEvent::Up(at));
        events_->Dispatch();
        return true;
    }
    if (name == "drag") {
        const Engine::Vector2 from = ToWindow(c.args[0], c.args[1]);
        const Engine::Vector2 to = ToWindow(c.args[2], c.args[3]);
        const double seconds = c.args.size() > 4 ? Number(c, 4) : DefaultDragSeconds;
        // The first call only presses at the start point; movement begins a frame later, so the
        // game sees the press on its own.
        if (!started_) {
            started_ = true;
            elapsed_ = 0;
            events_->Inject(Engine::InputEvent::Down(from));
            events_->Dispatch();
            return false;
        }
        // The share of the way covered. After 0.25 s of a 0.5 s drag it is 0.5, so a drag from x
        // 100 to 300 is at 200. A duration of 0 or less jumps to the end and avoids dividing by
        // zero.
        const double t = seconds <= 0 ? 1.0 : std::min(1.0, elapsed_ / seconds);
        const Engine::Vector2 at{from.x + (to.x - from.x) * static_cast<float>(t),
                                 from.y + (to.y - from.y) * static_cast<float>(t)};
        events_->Inject(Engine::InputEvent::Move(at));
        // The release follows the final move in the same dispatch, at the exact end point.
        if (t >= 1.0) events_->Inject(Engine::InputEvent::Up(to));
        events_->Dispatch();
        return t >= 1.0;
    }
    if (name == "key") {
        const Engine::Key key = Engine::KeyFromName(c.args[0]);
        events_->Inject(Engine::InputEvent::Key(key, true));
        events_->Inject(Engine::InputEvent::Key(key, false));
        events_->Dispatch();
        return true;
    }
    if (name == "press") {
        const Engine::Key key = Engine::KeyFromName(c.args[0]);
        if (!started_) {
            started_ = true;
            elapsed_ = 0;
            events_->Inject(Engine::InputEvent::Key(key, true));
            events_->Dispatch();
            return false;
        }
        const double seconds = c.args.size() > 1 ? Number(c, 1) : 0.0;
        // The small tolerance makes up for rounding in summed frame times: ten steps of 0.1 add up
        // to slightly less than 1. With a time of 0, the key is released on the frame after the
        // press.
        if (elapsed_ < seconds - 1e-9) return false;
        events_->Inject(Engine::InputEvent::Key(key, false));
        events_->Dispatch();
        return true;
    }
    if (name == "pad") {
        // The state is set and left: a button pressed by a non-zero value is not released here, so
        // the script must send 0 later.
        const auto value = static_cast<float>(Number(c, 1));
        if (const Engine::PadButton button = Engine::PadButtonFromName(c.args[0]);
            button != Engine::PadButton::Unknown)
            events_->Inject(Engine::InputEvent::Button(button, value != 0));
        else
            events_->Inject(Engine::InputEvent::Axis(Engine::PadAxisFromName(c.args[0]), value));
        events_->Dispatch();
        return true;
    }
    if (name == "wait") return elapsed_ >= Number(c, 0) - 1e-9;
    // The cast drops the fraction, so 2.9 waits for 2 frames.
    if (name == "frames") return frameCount_ >= static_cast<int64_t>(Number(c, 0));
    if (name == "until" || name == "gone") {
        // One comparison serves both commands: "until" wants the object found, "gone" wants it not
        // found. It comes before the time limit, so a condition met on the last frame still
        // passes.
        if ((FindActive(c.args[0]) != nullptr) == (name == "until")) return true;
        const double limit = c.args.size() > 1 ? Number(c, 1) : DefaultUntilSeconds;
        // Game time, but never less than that on the wall clock: headless frames run ahead of
        // worker threads (loading, outside services) that the awaited object may depend on.
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        // Taking the smaller of the two times means both must reach the limit. With a limit of 5,
        // a run that has played 5 s of game time in 1 real second keeps waiting.
        if (std::min(elapsed_, wall) >= limit - 1e-9) {
            std::ostringstream seconds;
            seconds << limit;
            Fail(c, c.args[0] + (name == "until" ? " did not become active" : " stayed active") + " within " +
                        seconds.str() + " s");
        }
        return false;
    }
    if (name == "expect") {
        Engine::GameObject* object = FindActive(c.args[0]);
        const auto* text = object ? object->GetComponentInChildren<Engine::UI::Text>() : nullptr;
        if (text == nullptr) {
            // Looks at one text, the one found on the object or below it, and asks only that the
            // expected words occur somewhere in it.
            Fail(c, "no active text at " + c.args[0]);
        } else if (text->GetText().find(c.args[1]) == std::string::npos) {
            Fail(c, c.args[0] + " shows '" + text->GetText() + "', not '" + c.args[1] + "'");
        }
        return true;
    }
    if (name == "scene") {
        const std::string& active = GetContext().ActiveSceneName();
        if (active != c.args[0]) Fail(c, "the active scene is " + active + ", not " + c.args[0]);
        return true;
    }
    if (name == "screenshot") {
        // The callback is optional; a run without one fails here and does not call an empty
        // function, which would throw.
        if (!Screenshot) {
            Fail(c, "this run cannot take screenshots");
            return false;
        }
        Screenshot(c.args[0]);
        return true;
    }
    if (name == "state") {
        // dump() without an indent escapes line breaks inside strings, so the whole state is one
        // line that a reader can split off.
        const std::string line = StateJson();
        if (Print)
            Print(line);
        else
            std::cout << line << std::endl;
        return true;
    }
    Fail(c, "unknown command '" + name + "'");
    return false;
}

std::string ScriptRunner::StateJson() const {
    nlohmann::ordered_json state;
    state["scene"] = GetContext().ActiveSceneName();
    const auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    // Without registered settings, the default path of a fresh GameSettings is used.
    const std::string savePath = settings ? settings->PathSaves : Lumenrun::GameSettings{}.PathSaves;
    std::shared_ptr<Lumenrun::DataSave> save;
    try {
        save = Lumenrun::DataSaver::Instance().Load<Lumenrun::DataSave>(savePath);
    } catch (const std::exception&) {
        save = nullptr;  // no save store in this run
    }
    // Without a save, "orbs" is null and the skin and song keys are left out, so a reader must not
    // expect them.
    if (save) {
        state["orbs"] = save->Orbs;
        state["purchasedSkins"] = save->PurchasedSkins;
        state["equippedSkin"] = save->SkinIndex;
        nlohmann::ordered_json songs = nlohmann::ordered_json::array();
        // The catalogue's tracks are held by a pointer that may be null; the user's tracks follow
        // in the same array, with "bpm" where the others have "opened".
        if (save->ContentTracks)
            for (const auto& [id, track] : *save->ContentTracks)
                songs.push_back({{"id", id},
                                 {"stars", track.StarsCount},
                                 {"score", track.Score},
                                 {"opened", track.IsOpened}});
        for (const auto& [id, track] : save->UserTracks)
            songs.push_back(
                {{"id", id}, {"stars", track.StarsCount}, {"score", track.Score}, {"bpm", track.BPM}});
        state["songs"] = std::move(songs);
    } else {
        state["orbs"] = nullptr;
    }
    state["toasts"] = toasts_;
    std::vector<std::string> buttons;
    for (const Engine::GameObject* root : GetContext().Objects().RootObjects())
        CollectButtons(*root, buttons);
    state["buttons"] = buttons;
    Engine::Context& context = GetContext();
    // "focus" is null both when there is no navigator and when the navigator shows no button.
    const Engine::UI::FocusNavigator* focus = Engine::UI::FocusNavigator::Find(context);
    const Engine::UI::Button* focused = focus != nullptr ? focus->Shown(context) : nullptr;
    state["focus"] = focused != nullptr ? nlohmann::ordered_json(PathOf(focused->gameObject())) : nullptr;
    return state.dump();
}

void ScriptRunner::Fail(const ScriptCommand& command, const std::string& why) {
    // Keeps the first error, which is the cause; later ones would only hide it. Fail does not
    // throw, so its callers have to return by themselves.
    if (error_) return;
    error_ = LineError(command.line, why);
    Engine::Log::Error(*error_);
    if (QuitWhenDone) GetContext().Quit();
}

void ScriptRunner::Done() {
    if (finished_) return;
    finished_ = true;
    Engine::Log::Info("Script finished");
    if (QuitWhenDone) GetContext().Quit();
}

ScriptRunner& CreateScriptRunner(Engine::Context& ctx, std::vector<ScriptCommand> commands) {
    auto& object = ctx.CreateGameObject("ScriptRunner");
    // Scripts go from scene to scene; without this the runner and its place in the script would be
    // lost at the first load.
    ctx.Objects().DontDestroyOnLoad(object);
    auto& runner = object.AddComponent<ScriptRunner>();
    // The commands should come from ParseScript, because the runner does not check argument counts
    // again.
    runner.commands = std::move(commands);
    return runner;
}

}  // namespace Glowdash::App
