/*
 * Hands out the current context's session object and resolves its selected index to a list entry.
 */
#include "content/ContentToolSession.hpp"

#include "platform/engine/Context.hpp"

namespace Lumenrun {

ContentToolSession& ContentToolSession::Instance() {
    return Engine::Context::Current().Services().GetOrCreate<ContentToolSession>();
}

const Kelmora::ContentTool::KelInfoWithContent* ContentToolSession::SelectedTrack() const {
    if (!ContentList || SelectedTrackIndex < 0 ||
        static_cast<std::size_t>(SelectedTrackIndex) >= ContentList->size())
        return nullptr;
    // Points into ContentList itself, so replacing or growing the list invalidates the result.
    return &(*ContentList)[static_cast<std::size_t>(SelectedTrackIndex)];
}

}  // namespace Lumenrun
