/*
 * Turns the state of a running song into pointer events, frame by frame, and saves the run's
 * figures when it ends. Update picks one course per frame: lift after the end, answer an offer,
 * make the first touch, lift on a death, or steer. Steer has Aim choose an x once per block, then
 * converts the hero's wanted move into pixels for Press, DragTo and Lift, which share the pressed
 * flag and the stroke's starting point. Those only inject events; the Dispatch at the end of
 * Update sends them out. The signal handlers fill the outcome, whose done flag ends the steering.
 */
#include "app/AutoplayBot.hpp"

#include "app/AdOverlayView.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/LevelBlock.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "gameplay/GameController.hpp"
#include "gameplay/InputController.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/input/EventSystem.hpp"

namespace Glowdash::App {

using Lumenrun::GameController;
using Lumenrun::LevelBlock;

namespace {

// How far off the tile's edge a deliberate miss lands (lane units).
constexpr float kMissMargin = 0.4f;
// Touches stay this far (pixels) inside the screen's left and right edges.
constexpr float kEdgeMargin = 16.0f;
// Screen rows tried for a touch, as fractions of the height from the top.
constexpr std::array<float, 5> kTouchRows{0.6f, 0.5f, 0.7f, 0.4f, 0.8f};
// A person takes a moment to read the offer before answering (real seconds).
constexpr double kAnswerDelaySeconds = 0.8;
// A press on continue that found no video is made again after this long (real seconds).
constexpr double kRetrySeconds = 2.0;

// Looks at direct children only and returns the first match. A null parent or an unknown name
// gives null, which Click accepts, so callers can chain the two without a check.
Engine::GameObject* Child(Engine::GameObject* parent, const char* name) {
    if (parent == nullptr) return nullptr;
    for (Engine::Transform* child : parent->transform().Children())
        if (child->gameObject().Name() == name) return &child->gameObject();
    return nullptr;
}

}  // namespace

SkillFigures FiguresOf(Skill skill) {
    switch (skill) {
        case Skill::NOVICE:
            return {0.120f, 0.60f, 0.20f};
        case Skill::CASUAL:
            return {0.080f, 0.40f, 0.15f};
        case Skill::EXPERT:
            return {0.050f, 0.25f, 0.10f};
    }
    // Reached only for a value outside the enum. All-zero figures mean no delay, no aim error and
    // no movement time.
    return {};
}

std::optional<Skill> ParseSkill(std::string_view text) {
    if (text == "novice") return Skill::NOVICE;
    if (text == "casual") return Skill::CASUAL;
    if (text == "expert") return Skill::EXPERT;
    return std::nullopt;
}

// A zero figure skips its draw, since a normal distribution needs a positive deviation. The
// reaction is drawn before the aim; swapping them would change the strokes a given seed produces.
// For a novice the delay has mean 0.12 s and deviation 0.06 s, and the offset has deviation 0.3.
StrokePlan PlanStroke(const SkillFigures& figures, Engine::Random& random) {
    StrokePlan plan;
    if (figures.reactionSeconds > 0.0f)
        plan.reactionSeconds =
            std::max(0.0f, std::normal_distribution<float>(
                               figures.reactionSeconds, figures.reactionSeconds * 0.5f)(random.Generator()));
    if (figures.aimError > 0.0f)
        plan.aimOffset = std::normal_distribution<float>(0.0f, figures.aimError * 0.5f)(random.Generator());
    return plan;
}

// A casual player moving 2 units onto a tile 2 wide needs 0.15 x log2(2) = 0.15 s. The negated
// test also turns a NaN distance into 0, and the floor on the width prevents a division by zero.
float MovementSeconds(const SkillFigures& figures, float distance, float width) {
    if (!(distance > 0.0f)) return 0.0f;
    return figures.fittsSeconds * std::log2(1.0f + distance / std::max(width, 1e-3f));
}

// Defined here, where EventSystem is a complete type; the header only forward-declares it, and the
// unique_ptr member needs the full type to delete it.
AutoplayBot::AutoplayBot() = default;
AutoplayBot::~AutoplayBot() = default;

// Setting done makes RunOver true, so the next Update only lifts the finger, and a later game over
// cannot add a result.
void AutoplayBot::Reject(const std::string& error) {
    if (outcome == nullptr) return;
    outcome->error = error;
    outcome->done = true;
}

void AutoplayBot::HandleSignal(const Lumenrun::SignalPerfectLine& signal) {
    multiplierMax = std::max(multiplierMax, signal.Multiplier);
}

void AutoplayBot::HandleSignal(const Lumenrun::SignalGame& signal) {
    // The done check keeps the first ending: a second GAMEOVER, or one after Reject, leaves the
    // outcome as it was.
    if (signal.State != Lumenrun::GameState::GAMEOVER || outcome == nullptr || outcome->done) return;
    const Lumenrun::DataGameSession& run = *controller->GameSession();
    nlohmann::json r;
    r["songId"] = controller->SongId;
    r["score"] = run.Score;
    r["stars"] = GameController::StarsFor(
        Common::Tools::Percent01(run.CurrentPlaybackPosition, run.CompleteAudioLength));
    r["orbs"] = run.CollectedOrbsCount;
    r["perfects"] = run.PerfectBeatCount;
    r["multiplierMax"] = multiplierMax;
    r["deathChallenge"] = controller->DeathChallenge();
    r["levelProgress"] = run.LastKnownAnalyticsData.LevelProgress;
    r["frames"] = GetContext().GetTime().FrameCount();
    outcome->result = std::move(r);
    outcome->done = true;
}

bool AutoplayBot::RunOver() const {
    return outcome != nullptr && outcome->done;
}

// The order of the branches matters: the end of the run comes before everything, and an open offer
// before any touch on the play surface. Until the three pointers are set nothing happens at all.
void AutoplayBot::Update() {
    if (controller == nullptr || spawner == nullptr || input == nullptr) return;
    if (!events) events = std::make_unique<Engine::EventSystem>(GetContext());
    if (RunOver()) {
        if (down) Lift();
    } else if (!AnswerSecondChance() && controller->IsReady() && input->IsLoaded()) {
        Engine::Transform* hero = controller->HeroTransform();
        // Repeats each frame until the controller reports the first tap, lifting first so that
        // every try is a fresh press and not a second one on top.
        if (!input->IsFirstTap()) {
            // The first touch of an attempt: the start, or the resume after a second chance.
            if (down) Lift();
            if (hero != nullptr)
                Press(static_cast<float>(GetContext().GetScreen().Width()) * 0.5f, hero->Position().x);
        } else if (controller->IsDeath() || controller->IsDying()) {
            if (down) Lift();
        } else if (!spawner->LevelBlocks.empty() && hero != nullptr) {
            Steer();
        }
    }
    events->Dispatch();
}

// Presses and releases within one frame, without touching the stroke's state or the counts in
// Sent(). The stroke must therefore be lifted beforehand, as AnswerSecondChance does.
bool AutoplayBot::Click(Engine::GameObject* button) {
    if (button == nullptr || !button->ActiveInHierarchy()) return false;
    const auto* rect = button->GetComponent<Engine::UI::RectTransform>();
    if (rect == nullptr) return false;
    const Engine::Vector2 at = rect->ScreenRect().Center();
    events->Inject(Engine::InputEvent::Down(at));
    events->Inject(Engine::InputEvent::Up(at));
    return true;
}

bool AutoplayBot::AnswerSecondChance() {
    if (!controller->IsSecondChanceOpen() || options.secondChance == SecondChanceAnswer::LEAVE ||
        secondChanceScreen == nullptr || !secondChanceScreen->ActiveInHierarchy()) {
        // A negative value marks that no offer is open, so the next one starts its clock from
        // zero. With LEAVE the method reports no offer and Update goes on to its other branches.
        offerSeconds = -1.0;
        return false;
    }
    if (down) Lift();
    const double dt = GetContext().GetTime().UnscaledDeltaTime();
    if (offerSeconds < 0) {
        offerSeconds = 0;
        // Starts at the full retry time so that the first press waits for the answer delay alone:
        // at 0.8 s the value is about 2.8, the press is made, and the next is due 2 s later.
        sinceContinue = kRetrySeconds;
    } else {
        offerSeconds += dt;
        sinceContinue += dt;
    }
    // The stand-in video covers everything: watch it to its end, then close it.
    if (Engine::GameObject* overlay = GetContext().Find("AdOverlay")) {
        if (auto* ad = overlay->GetComponent<AdOverlayView>(); ad != nullptr && ad->Shown()) {
            // While the video shows, the method returns here, so the screen's own buttons are not
            // pressed. Both timers keep running meanwhile.
            if (ad->SecondsLeft() <= 0 && ad->CanClose() && ad->ButtonClose != nullptr)
                Click(&ad->ButtonClose->gameObject());
            return true;
        }
    }
    if (offerSeconds < kAnswerDelaySeconds) return true;
    if (options.secondChance == SecondChanceAnswer::CANCEL) {
        // Tried again every frame while the offer stays open; Click does nothing as long as the
        // button is hidden.
        Click(Child(secondChanceScreen, "ButtonCancel"));
    } else if (sinceContinue >= kRetrySeconds) {
        sinceContinue = 0;
        Click(Child(secondChanceScreen, "ButtonContinue"));
    }
    return true;
}

// Needs a non-empty block list, which Update checks, because the index is taken modulo its size:
// with 10 blocks and block 9 passed, the next is 0. A new target is recognised by the block's
// address, so Aim runs once per block and its random draws are not repeated every frame.
void AutoplayBot::Steer() {
    const auto& blocks = spawner->LevelBlocks;
    const int32_t passed = spawner->LastPassedBlockIndex();
    // A person steers from tile to tile; the perfect bot also onto every collectible.
    const std::size_t next =
        options.skill
            ? static_cast<std::size_t>(GameTools::LevelGenerator::NextTileBlockIndex(blocks, passed))
            : static_cast<std::size_t>(passed + 1) % blocks.size();
    const LevelBlock& block = *blocks[next];
    const bool newBlock = &block != aimed;
    if (newBlock) Aim(block);

    const float k = UnitsPerPixel();
    if (!(k > 0.0f)) return;
    const Engine::Vector3 p = controller->HeroTransform()->Position();
    const float speed = std::max(controller->Speed(), 1e-3f);
    const float secondsLeft = (block.Position.z - p.z) / speed;
    const auto dt = static_cast<float>(GetContext().GetTime().DeltaTime());
    // Without a skill the hero covers dt / secondsLeft of the remaining way, which gives an even
    // glide: from 0 to 1.2 with 0.1 s left and dt 0.02 it wants 0.24, then 0.48. The last frame,
    // or a block already reached, takes aimX directly and avoids dividing by zero or less.
    const float want = options.skill       ? SkilledWant(block, p.x, dt)
                       : secondsLeft <= dt ? aimX
                                           : p.x + (aimX - p.x) * std::clamp(dt / secondsLeft, 0.0f, 1.0f);

    const auto width = static_cast<float>(GetContext().GetScreen().Width());
    // Where a stroke of `travel` pixels starts so that it stays on the screen.
    const auto strokeStart = [width](float travel) {
        return std::clamp(width * 0.5f - travel * 0.5f, kEdgeMargin,
                          std::max(kEdgeMargin, width - kEdgeMargin));
    };
    // The whole stroke in pixels, signed. At 0.01 units per pixel a move of 1.2 is 120 pixels; on
    // a 1280 wide screen it starts at 580 and ends at 700, centred on the middle.
    const float travel = (aimX - p.x) / k;
    // A new block is a new stroke, unless the hero is already within the drag threshold of it.
    if (newBlock && std::fabs(travel) > events->DragThreshold) {
        Lift();
        Press(strokeStart(travel), p.x);
    }
    if (!down) return;
    // Measured from the press and not from the last drag, so rounding does not add up over the
    // frames. With a press at 580, the hero at 0 and 0.24 wanted, the target is 604.
    float target = pressX + (want - heroAtPress) / k;
    if (target < kEdgeMargin || target > width - kEdgeMargin) {
        // The finger reached the screen's edge: lift, touch again, go on.
        Lift();
        Press(strokeStart(travel), p.x);
        if (!down) return;
        // Press has replaced pressX and heroAtPress, so the target worked out before it no longer
        // applies.
        target = pressX + (want - heroAtPress) / k;
    }
    DragTo(target);
}

// Returning heroX during the reaction delay holds the finger still. The speed is fixed once, when
// the delay ends: a casual player 2 units from a tile 2 wide gets 2 / 0.15 = 13.3 units per
// second, or 0.27 per frame at dt 0.02. The clamp stops the move at aimX without overshooting.
float AutoplayBot::SkilledWant(const LevelBlock& tile, float heroX, float dt) {
    sinceTarget += dt;
    if (sinceTarget < plan.reactionSeconds) return heroX;
    if (!moving) {
        moving = true;
        auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
        const float width = tile.Scale * (settings ? settings->PlatformSize : 2.0f);
        const float distance = std::fabs(aimX - heroX);
        const float seconds = MovementSeconds(FiguresOf(*options.skill), distance, width);
        strokeSpeed = seconds > 0.0f ? distance / seconds : std::numeric_limits<float>::infinity();
    }
    const float step = strokeSpeed * dt;
    return heroX + std::clamp(aimX - heroX, -step, step);
}

void AutoplayBot::Aim(const LevelBlock& block) {
    aimed = &block;
    if (options.skill) {
        if (!noise) noise.emplace(options.seed);
        plan = PlanStroke(FiguresOf(*options.skill), *noise);
        aimX = block.Position.x + plan.aimOffset;
        sinceTarget = 0.0f;
        moving = false;
        return;
    }
    // Drawn before the forced miss is considered, so setting missAtProgress does not change how
    // many numbers this takes from the context's generator.
    bool hit = GetContext().Rng().Value() < options.accuracy;
    if (options.missAtProgress && !missed) {
        const float length = controller->GameSession()->CompleteAudioLength;
        if (length > 0 && block.Position.z / length >= *options.missAtProgress &&
            Lumenrun::IsTileType(block.Type)) {
            hit = false;
            missed = true;
        }
    }
    aimX = block.Position.x;
    if (hit) return;
    auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    // Half the tile's width, or 0.7 for other blocks and without settings. A tile of scale 1 and
    // platform size 2 gives 1, so a miss lands 1.4 from its centre.
    const float half =
        Lumenrun::IsTileType(block.Type) && settings ? block.Scale * settings->PlatformSize * 0.5f : 0.7f;
    // Off the side away from a decoy, or towards the lane's middle.
    float side = block.Position.x > 0 ? -1.0f : 1.0f;
    if (block.Type == Lumenrun::BlockType::FAKE)
        side = block.StartPosition.x < block.Position.x ? 1.0f : -1.0f;
    aimX = block.Position.x + side * (half + kMissMargin);
}

float AutoplayBot::UnitsPerPixel() const {
    return input->DensityScale() * input->Sensitivity;
}

// The first row whose raycast hits the input surface or one of its descendants wins, so a button
// or panel over one row moves the touch to another. At a height of 720 the first try is y = 432.
std::optional<float> AutoplayBot::TouchRow(float x) {
    const auto height = static_cast<float>(GetContext().GetScreen().Height());
    Engine::Transform& surface = input->transform();
    for (float row : kTouchRows) {
        const float y = height * row;
        const Engine::GameObject* hit = events->Raycast({x, y});
        if (hit != nullptr && (&hit->transform() == &surface || hit->transform().IsChildOf(surface)))
            return y;
    }
    return std::nullopt;
}

// On failure no state changes and down stays false, since callers lift first; they must check it
// before dragging. The row found here serves the whole stroke, so drags are purely horizontal.
void AutoplayBot::Press(float x, float heroX) {
    const std::optional<float> row = TouchRow(x);
    if (!row) {
        Engine::Log::Warning("autoplay: the input surface is covered; no touch");
        return;
    }
    pointerY = *row;
    pressX = pointerX = x;
    heroAtPress = heroX;
    events->Inject(Engine::InputEvent::Down({pressX, pointerY}));
    down = true;
    ++sent.downs;
}

void AutoplayBot::DragTo(float x) {
    // An unmoved finger sends nothing, which keeps the drag count to real moves.
    if (x == pointerX) return;
    pointerX = x;
    events->Inject(Engine::InputEvent::Move({pointerX, pointerY}));
    ++sent.drags;
}

// Does nothing when no finger is down, so each Up sent pairs with an earlier Down.
void AutoplayBot::Lift() {
    if (!down) return;
    events->Inject(Engine::InputEvent::Up({pointerX, pointerY}));
    down = false;
    ++sent.ups;
}

}  // namespace Glowdash::App
