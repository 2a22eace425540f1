/*
 * Finds the current context's session and answers questions that need other modules: whether the
 * selected song is a user track, and which scene names apply to the interface version.
 */
#include "core/Session.hpp"

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun {

Session& Session::Instance() {
    return Engine::Context::Current().Services().GetOrCreate<Session>();
}

bool Session::IsUserTrack() const {
    return TrackSave::IsUserTrack(SelectedSongId);
}

std::shared_ptr<Lumenrun::ScenesMap> Session::ScenesMap() const {
    auto settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings) {
        Engine::Log::Error("GameSettings is not registered");
        return nullptr;
    }
    // The chosen map can itself be null, since a settings asset may set UI1 or UI3 to null.
    if (UIVersion == "1") return settings->UI1;
    if (UIVersion == "3") return settings->UI3;
    Engine::Log::Error("UIVersion is not available: " + UIVersion);
    return settings->UI1;
}

}  // namespace Lumenrun
