/*
 * Turns the session's stored list into rows and a clicked index into the session's selection,
 * which is written before the scene load so that the next scene can read it.
 */
#include "content/ContentToolScreenController.hpp"

#include <vector>

#include "content/ContentToolListAdapter.hpp"
#include "content/ContentToolSession.hpp"
#include "core/ScenesMap.hpp"
#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun::UI {

void ContentToolScreenController::Start() {
    const Lumenrun::ContentToolSession& session = Lumenrun::ContentToolSession::Instance();
    std::vector<Lists::ContentItemModel> items;
    if (session.ContentList)
        for (const auto& entry : *session.ContentList) items.push_back({entry.songName});
    // Must come before the next line, which moves items away; afterwards empty() would no longer
    // tell whether there were songs.
    if (EmptyState != nullptr) EmptyState->SetActive(items.empty());
    if (ContentList != nullptr) ContentList->Data.ResetItems(std::move(items));
}

void ContentToolScreenController::HandleSignal(const Lumenrun::SignalOnClickedItem& signal) {
    Lumenrun::ContentToolSession& session = Lumenrun::ContentToolSession::Instance();
    // With three songs, indices 0 to 2 pass. The sign is tested before the cast to an unsigned
    // type.
    if (!session.ContentList || signal.Index < 0 ||
        static_cast<std::size_t>(signal.Index) >= session.ContentList->size())
        return;
    session.SelectedTrackIndex = signal.Index;
    Engine::Log::Info("click item " + std::to_string(signal.Index));
    const auto scenes = Lumenrun::Session::Instance().ScenesMap();
    // The literal name serves when there is no scene map or its entry is empty.
    GetContext().LoadScene(scenes && !scenes->GameScene.empty() ? scenes->GameScene
                                                                : std::string("GameScene"));
}

}  // namespace Lumenrun::UI
