/*
 * Holds the start scene until the remote configuration has arrived, failed or timed out, then
 * brings the song catalogue up to date and opens the next scene. The signal, the dependency event
 * and the checks in Update all end in MoveOn, whose flag lets just the first of them start the
 * LoadNextScene routine. On the menu path that routine waits for Download if the stored catalogue
 * will not do, and goes on to the menu even when the download failed or took too long.
 */
#include "services/StartSceneController.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <system_error>

#include "core/CatalogueLoading.hpp"
#include "core/ContentPack.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"
#include "services/FirebaseManager.hpp"

namespace Lumenrun {

using Kelmora::Utils::FirebaseManager;

namespace {

bool IsRemoteAddress(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// Parses as a catalogue with at least one song; throws otherwise.
void CheckCatalogue(std::string_view text) {
    if (ContentPack::LoadFromCSV(text).TrackPack.empty())
        throw std::runtime_error("the catalogue has no songs");
}

}  // namespace

void StartSceneController::Awake() {
    Engine::Context& context = GetContext();
    context.Prefs().SetString(LastLoadedSceneKey, context.ActiveSceneName());
    if (SplashScreen != nullptr) SplashScreen->SetActive(true);
    if (auto settings = Common::InstanceBox::Get<GameSettings>())
        context.GetTime().SetTargetFrameRate(settings->TargetFrameRate);
}

void StartSceneController::OnEnable() {
    ReceiverComponentOf::OnEnable();
    // A result of true changes nothing: the wait goes on for the signal or the time limit. The
    // handler captures this, so OnDisable has to remove it by the stored id, or the event could
    // call a component that no longer exists.
    dependencyHandler_ = FirebaseManager::onCheckFirebaseDependencyFinish().Subscribe([this](bool ok) {
        if (!ok) MoveOn("the remote configuration's dependencies are missing");
    });
}

void StartSceneController::OnDisable() {
    FirebaseManager::onCheckFirebaseDependencyFinish().Unsubscribe(dependencyHandler_);
    ReceiverComponentOf::OnDisable();
}

void StartSceneController::Start() {
    startedAt_ = GetContext().GetTime().RealTime();
    startedAtWall_ = std::chrono::steady_clock::now();
    // Set after both clocks are recorded. Update does nothing before that, as time measured from
    // the fields' initial values could already exceed the limit.
    started_ = true;
}

double StartSceneController::ElapsedSince(double engineStart,
                                          std::chrono::steady_clock::time_point wallStart) const {
    // The shorter of the engine's and the wall clock's time: a headless run's frames may race ahead
    // of the wall clock, while the outside services answer on worker threads in wall-clock time.
    const double engine = GetContext().GetTime().RealTime() - engineStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // If a headless run steps through 10 s of frames in 1 s of wall time, this gives 1, so the
    // wait goes on.
    return std::min(engine, wall);
}

void StartSceneController::Update() {
    if (movedOn_ || !started_) return;
    // Looked up again on each frame, so a manager that disappears or is switched off during the
    // wait ends it at the next update.
    const FirebaseManager* firebase = FirebaseManager::Current();
    if (firebase == nullptr || !firebase->enableFirebaseRemoteConfig)
        MoveOn("the remote configuration is switched off");
    else if (ElapsedSince(startedAt_, startedAtWall_) >= WaitLimitSeconds)
        MoveOn("no remote configuration within " + std::to_string(static_cast<int>(WaitLimitSeconds)) + " s");
}

void StartSceneController::AppsFlyerTrackerCallbacks() {
    Engine::Log::Info("AppsFlyerTrackerCallbacks");
}

void StartSceneController::HandleSignal(const SignalOnContentUrlFetched&) {
    MoveOn("the remote configuration was fetched");
}

void StartSceneController::MoveOn(const std::string& reason) {
    if (movedOn_) return;
    // Set before the routine starts, so a second trigger, even one raised while the routine is
    // running, returns above and cannot load a scene twice.
    movedOn_ = true;
    Engine::Log::Info("Start scene moves on: " + reason);
    StartRoutine(LoadNextScene());
}

// Tests the file's presence, then its address, and parses it last. A false result makes
// LoadNextScene download again, so a file that parses but holds no songs is replaced rather than
// used.
bool StartSceneController::StoredCatalogueCurrent(const std::filesystem::path& file, const std::string& url,
                                                  const std::string& storedUrl) {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as having no file
    // instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    // A file kept before its address was recorded is taken as the current one.
    if (!storedUrl.empty() && storedUrl != url) return false;
    try {
        CheckCatalogue(Engine::FileSystem::ReadText(file, Engine::FileSystem::Limits::Catalogue));
        return true;
    } catch (const std::exception& e) {
        Engine::Log::Warning("the stored catalogue " + file.string() + " does not read: " + e.what());
        return false;
    }
}

Engine::Routine StartSceneController::LoadNextScene() {
    Engine::Context& context = GetContext();
    const auto settings = Common::InstanceBox::Get<GameSettings>();
    const auto scenes = Session::Instance().ScenesMap();
    if (settings && settings->IsContentTool) {
        if (ContentToolStart) {
            // ContentToolStart opens the scene itself and does not go through Open, so the name
            // that NextScene reports is recorded here.
            nextScene_ = scenes ? scenes->ContentToolScene : std::string("ContentToolScene");
            ContentToolStart();
        } else {
            Open(scenes ? scenes->ContentToolScene : std::string("ContentToolScene"));
        }
        co_return;
    }
    // A copy, so the address that is checked, downloaded and recorded stays the same even if the
    // session's value changes while the routine is suspended.
    const std::string url = Session::Instance().ContentUrl;
    const std::filesystem::path file = context.DataFolder() / CatalogueSource::kFetchedFile;
    // With no address the menu opens at once, and a stored file is left untouched.
    if (!url.empty()) {
        if (!IsRemoteAddress(url))
            Engine::Log::Warning("content_url is not an http(s) address, not downloaded: " + url);
        else if (!StoredCatalogueCurrent(file, url, context.Prefs().GetString(FetchedUrlKey)))
            co_await Download(url, file);
    }
    Open(scenes ? scenes->MenuScene : std::string("MenuScene"));
}

// Both parameters are taken by value: they live in the coroutine's own frame and stay valid while
// it is suspended.
Engine::Routine StartSceneController::Download(std::string url, std::filesystem::path file) {
    Engine::Context& context = GetContext();
    auto request = Engine::WebRequest::Get(url, context.MainThread());
    request->SetRemoteOnly(true);
    request->SetMaxBytes(Engine::FileSystem::Limits::Catalogue);
    // 15.0 s becomes 15000 ms here. This is separate from the wait below, which limits the whole
    // download by ElapsedSince.
    request->SetStallTimeout(std::chrono::milliseconds(static_cast<int64_t>(DownloadLimitSeconds * 1000)));
    request->SendWebRequest();
    const double engineStart = context.GetTime().RealTime();
    const auto wallStart = std::chrono::steady_clock::now();
    // The lambda refers to locals of this coroutine, which stay alive in its frame during the
    // wait.
    co_await Engine::WaitUntil(
        [&] { return request->isDone() || ElapsedSince(engineStart, wallStart) >= DownloadLimitSeconds; });
    // Tests the request rather than the clock, so an answer that arrives just as the limit passes
    // is still used.
    if (!request->isDone()) {
        Engine::Log::Warning("the catalogue download took more than " +
                             std::to_string(static_cast<int>(DownloadLimitSeconds)) + " s: " + url);
        co_return;
    }
    if (!request->error().empty()) {
        Engine::Log::Warning("the catalogue download failed: " + request->error());
        co_return;
    }
    try {
        // The order matters. The text is checked before the old file is replaced, and the address
        // is recorded only after the write. Were it recorded first, a failed write would leave the
        // old catalogue marked as coming from the new address, and StoredCatalogueCurrent would
        // accept it.
        CheckCatalogue(request->text());
        Engine::FileSystem::WriteAtomic(file, request->data());
        context.Prefs().SetString(FetchedUrlKey, url);
        Engine::Log::Info("the catalogue was downloaded from " + url);
    } catch (const std::exception& e) {
        Engine::Log::Warning("the downloaded catalogue was not kept: " + std::string(e.what()));
    }
}

void StartSceneController::Open(const std::string& scene) {
    nextScene_ = scene;
    GetContext().LoadScene(scene);
}

}  // namespace Lumenrun
