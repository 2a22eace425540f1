/*
 * Turns key and text signals into edits of an input line and runs finished lines as commands,
 * while a meter averages real frame times. The active state of the panel object is the single
 * truth about being open; the text input request is a copy of it that SetOpen and Update bring
 * back in step. Commands answer through Print, which logs, trims the output and redraws by way of
 * Refresh. Ad and promotion answers can arrive after the console is gone, so their callbacks hold
 * a weak pointer to a token that OnDestroy releases.
 */
#include "app/DevConsole.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "app/Widgets.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "services/AdHelper.hpp"
#include "services/Advertising.hpp"
#include "services/InHouseCrossPromotionHelper.hpp"

namespace Glowdash::App {

void FrameRateMeter::Tick(double seconds) {
    // Written this way round so that NaN is refused along with zero and negative times. Every
    // stored time is therefore positive, which keeps the divisions in this class away from zero.
    if (!(seconds > 0)) return;
    // A ring: once full, the newest time replaces the oldest. Until then the valid entries are the
    // first count_ ones, so OnePercentLow can copy from the front in either case.
    recent_[next_] = seconds;
    next_ = (next_ + 1) % recent_.size();
    count_ = std::min(count_ + 1, recent_.size());
    elapsed_ += seconds;
    ++frames_;
    // With a little slack, so that 30 frames of 1/60 s (summing a hair short) make a window.
    if (elapsed_ >= WindowSeconds - 1e-9) {
        // Divides by the time really elapsed, not by the nominal window: 10 frames of 0.06 s close
        // a window of 0.6 s and give 16.7.
        fps_ = frames_ / elapsed_;
        elapsed_ = 0;
        frames_ = 0;
    }
}

double FrameRateMeter::OnePercentLow() const {
    if (count_ == 0) return 0;
    std::array<double, History> sorted{};
    std::copy_n(recent_.begin(), count_, sorted.begin());
    // With 250 frames this is 2, with a full history 10, and below 200 it is the single slowest.
    const std::size_t worst = std::max<std::size_t>(1, count_ / 100);
    // Ordering by greater moves the longest times into the first places without a full sort. It
    // works on a copy, because reordering the ring itself would lose track of which frame is
    // oldest. Two worst frames of 0.05 s and 0.03 s give 2 / 0.08 = 25.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(worst - 1),
                     sorted.begin() + static_cast<std::ptrdiff_t>(count_), std::greater<>());
    double sum = 0;
    for (std::size_t i = 0; i < worst; ++i) sum += sorted[i];
    return static_cast<double>(worst) / sum;
}

// The values are, in order, particle rate scale, glows, equalizer bar step and render scale. An
// unknown name leaves out untouched.
bool QualityFor(std::string_view level, Engine::RenderQuality& out) {
    if (level == "low") {
        out = {0.25f, false, 4, 0.5f};
    } else if (level == "medium") {
        out = {0.5f, true, 2, 0.75f};
    } else if (level == "high") {
        out = {1.0f, true, 1, 1.0f};
    } else {
        return false;
    }
    return true;
}

namespace {

constexpr const char* HelpText =
    "commands: help | fps | scene NAME | ads interstitial|rewarded | crosspromo init|interstitial|rewarded | "
    "quality low|medium|high";

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Removes the last UTF-8 character.
void PopCharacter(std::string& s) {
    // Continuation bytes have the form 10xxxxxx, so bytes are dropped up to and including the
    // first that is not one. For C3 A9 (é) the loop removes A9, then C3, and stops.
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) return;
    }
}

}  // namespace

bool DevConsole::IsOpen() const {
    return Console != nullptr && Console->ActiveSelf();
}

void DevConsole::SetOpen(bool open) {
    // The switch comes first, since SyncTextInput and Refresh below work from the new state.
    // Without a panel the console counts as closed.
    if (Console != nullptr && Console->ActiveSelf() != open) Console->SetActive(open);
    SyncTextInput();
    Refresh();
}

void DevConsole::SyncTextInput() {
    GetContext().Services().GetOrCreate<Engine::TextInputRequest>().active = IsOpen();
}

void DevConsole::HandleSignal(const Engine::KeyPressedSignal& signal) {
    // Developer mode is checked only for these keys; SetOpen and Run work without it.
    if (!DevMode) return;
    if (signal.key == Engine::Key::F1 || signal.key == Engine::Key::Backquote) SetOpen(!IsOpen());
    if (signal.key == Engine::Key::F3) {
        fpsShown_ = !fpsShown_;
        Refresh();
    }
}

void DevConsole::HandleSignal(const Engine::TextKeySignal& signal) {
    if (!IsOpen()) return;
    switch (signal.key) {
        case Engine::Key::F1:
        case Engine::Key::Backquote:
        case Engine::Key::Escape:
            SetOpen(false);
            // SetOpen has already redrawn, so the Refresh at the end is not needed.
            return;
        case Engine::Key::F3:
            fpsShown_ = !fpsShown_;
            break;
        case Engine::Key::Backspace:
            PopCharacter(input_);
            break;
        case Engine::Key::Return: {
            std::string line;
            // Emptied before the command runs, so that the redraws made by Print already show a
            // blank input line.
            line.swap(input_);
            Run(line);
            break;
        }
        default:
            return;
    }
    Refresh();
}

void DevConsole::HandleSignal(const Engine::TextInputSignal& signal) {
    if (!IsOpen()) return;
    // Works on bytes: control characters are dropped, while the bytes of multi-byte UTF-8
    // characters pass. The unsigned cast matters, since where char is signed those bytes are
    // negative and would fail the comparison.
    for (char c : signal.text)
        if (c != '`' && static_cast<unsigned char>(c) >= 0x20) input_ += c;
    Refresh();
}

void DevConsole::Print(const std::string& line) {
    Engine::Log::Info("Console: " + line);
    output_.push_back(line);
    // Lines are added one at a time, so removing the single oldest is enough to hold the limit.
    if (output_.size() > OutputLines) output_.erase(output_.begin());
    Refresh();
}

// Words are split at whitespace and each command checks its exact word count, so "help me" is
// reported as unknown. A blank line does nothing and is not echoed.
void DevConsole::Run(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) return;
    Print("> " + line);
    const std::string& command = words[0];
    Engine::Context& ctx = GetContext();
    if (command == "help" && words.size() == 1) {
        Print(HelpText);
    } else if (command == "fps" && words.size() == 1) {
        fpsShown_ = !fpsShown_;
        // Print ends in Refresh, which also applies the new visibility to the display.
        Print(std::string("frame rate ") + (fpsShown_ ? "shown" : "hidden"));
    } else if (command == "scene" && words.size() == 2) {
        if (!ctx.Scenes().IsRegistered(words[1])) {
            Print("no scene named '" + words[1] + "'");
            return;
        }
        ctx.LoadScene(words[1]);
        Print("loading scene " + words[1]);
    } else if (command == "quality" && words.size() == 2) {
        // Filled locally first, so a mistyped level leaves the current settings as they were.
        Engine::RenderQuality quality;
        if (!QualityFor(words[1], quality)) {
            Print("quality needs low, medium or high");
            return;
        }
        ctx.Services().GetOrCreate<Engine::RenderQuality>() = quality;
        char text[128];
        std::snprintf(text, sizeof text,
                      "quality %s: particles x%.2f, glows %s, equalizer bars 1 in %d, render scale %.2f",
                      words[1].c_str(), static_cast<double>(quality.ParticleRateScale),
                      quality.Glows ? "on" : "off", quality.EqualizerBarStep,
                      static_cast<double>(quality.RenderScale));
        Print(text);
    } else if (command == "ads" && words.size() == 2 &&
               (words[1] == "interstitial" || words[1] == "rewarded")) {
        if (Kelmora::Utils::AdHelper::Current() == nullptr) {
            Print("ads: no ad mediator in this run");
            return;
        }
        // The callbacks keep a bare this, which is valid only while the token lives. The weak
        // pointer does not prolong that life; once OnDestroy has released the token, a late answer
        // is dropped.
        std::weak_ptr<bool> alive = alive_;
        auto answer = [this, alive](std::string text) {
            return [this, alive, text = std::move(text)] {
                if (!alive.expired()) Print(text);
            };
        };
        if (words[1] == "interstitial") {
            Print("ads: interstitial requested");
            Lumenrun::Advertising::ShowInterstitial(ctx, answer("interstitial: shown"),
                                                    answer("interstitial: not shown"));
        } else {
            Print("ads: rewarded video requested");
            // A test ad only reports: it credits no reward.
            Lumenrun::Advertising::ShowRewardVideo(ctx,
                                                   answer("rewarded video: watched (test ad, no reward)"),
                                                   answer("rewarded video: not watched"));
        }
    } else if (command == "crosspromo" && words.size() == 2 &&
               (words[1] == "init" || words[1] == "interstitial" || words[1] == "rewarded")) {
        auto* promotion = Kelmora::CrossPromotion::InHouseCrossPromotionHelper::Current();
        if (promotion == nullptr) {
            Print("crosspromo: no cross promotion in this run");
            return;
        }
        std::weak_ptr<bool> alive = alive_;
        auto answer = [this, alive](std::string kind) {
            return [this, alive, kind = std::move(kind)](bool success) {
                if (!alive.expired()) Print(kind + (success ? ": shown" : ": not shown"));
            };
        };
        if (words[1] == "init") {
            promotion->Initialize();
            Print("crosspromo: activation requested");
        } else if (words[1] == "interstitial") {
            Print("crosspromo: interstitial requested");
            promotion->ShowIntertitialAds(answer("crosspromo interstitial"));
        } else {
            Print("crosspromo: rewarded video requested");
            promotion->ShowRewardVideoAds(answer("crosspromo rewarded video"));
        }
    } else {
        Print("unknown command '" + line + "' (help lists the commands)");
    }
}

void DevConsole::Update() {
    // Runs while the display is hidden too, so the figures are current as soon as it is shown.
    // Unscaled time keeps a slowed or paused game from distorting them.
    meter_.Tick(GetContext().GetTime().UnscaledDeltaTime());
    // Opened or closed from outside (the start-up manager's ShowGM) as well.
    const auto* request = GetContext().Services().Find<Engine::TextInputRequest>();
    // A missing request counts as inactive, so a closed console does not create one here.
    if ((request != nullptr && request->active) != IsOpen()) SyncTextInput();
    if (TextFps != nullptr) {
        if (TextFps->gameObject().ActiveSelf() != fpsShown_) TextFps->gameObject().SetActive(fpsShown_);
        char text[64];
        std::snprintf(text, sizeof text, "FPS %.1f  1%% low %.1f", meter_.Fps(), meter_.OnePercentLow());
        TextFps->SetText(text);
    }
}

void DevConsole::Refresh() {
    if (TextInput != nullptr) TextInput->SetText("> " + input_ + "_");
    if (TextOutput != nullptr) {
        std::string all;
        for (const std::string& line : output_) all += (all.empty() ? "" : "\n") + line;
        TextOutput->SetText(all);
    }
    if (TextFps != nullptr && TextFps->gameObject().ActiveSelf() != fpsShown_)
        TextFps->gameObject().SetActive(fpsShown_);
}

void DevConsole::OnDestroy() {
    *alive_ = false;
    // Gives up the only owning pointer, which makes every weak copy held by a pending answer
    // expire.
    alive_.reset();
    // Otherwise typed keys would still be claimed for a console that no longer exists. Find is
    // used so that none is created during teardown.
    if (auto* request = GetContext().Services().Find<Engine::TextInputRequest>()) request->active = false;
}

bool DevModeEnabled(bool flag) {
    // The variable must be exactly "1"; values such as "true" or "01" do not count.
    const char* env = std::getenv("GLOWDASH_DEV");
    return flag || (env != nullptr && std::string_view(env) == "1");
}

DevConsole& CreateDevConsole(Engine::Context& ctx, bool devMode) {
    using namespace Engine::UI;
    auto& root = ctx.CreateGameObject("DevTools");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.ReferenceResolution = {1280, 720};
    canvas.SortingOrder = DevConsole::SortingOrder;
    root.AddComponent<RectTransform>();
    ctx.Objects().DontDestroyOnLoad(root);
    auto& console = root.AddComponent<DevConsole>();
    console.DevMode = devMode;

    // The console: a dark band across the top of the screen.
    auto& panel = Widget(ctx, "Console", root.transform(), {0.5f, 1}, {0, -150}, {1280, 300});
    panel.gameObject().AddComponent<Image>().color = {0.02f, 0.03f, 0.06f, 0.9f};
    console.Console = &panel.gameObject();
    Engine::Transform& p = panel.transform();
    // Below the frame rate, which stays in the top left corner.
    auto& output = Label(ctx, "Output", p, {0.5f, 0.5f}, {0, 0}, {1240, 200}, "", 24);
    output.Alignment = TextAnchor::UpperLeft;
    output.color = {0.8f, 0.9f, 1.0f, 1.0f};
    console.TextOutput = &output;
    auto& input = Label(ctx, "Input", p, {0.5f, 0}, {0, 28}, {1240, 40}, "", 28, true);
    input.Alignment = TextAnchor::MiddleLeft;
    input.color = {1.0f, 0.85f, 0.35f, 1.0f};
    console.TextInput = &input;

    // The frame rate, top left over everything (the console included).
    auto& fps = Label(ctx, "FrameRate", root.transform(), {0, 1}, {110, -24}, {200, 40}, "", 26, true);
    fps.Alignment = TextAnchor::MiddleLeft;
    fps.color = {0.5f, 1.0f, 0.6f, 1.0f};
    console.TextFps = &fps;

    panel.gameObject().SetActive(false);
    fps.gameObject().SetActive(false);
    // Comes after the pointers are set, so it reaches the panel and the texts; it also makes sure
    // the text input request exists and is inactive.
    console.SetOpen(false);
    return console;
}

}  // namespace Glowdash::App
