/*
 * Binds one song row to a song and its save record, and turns taps on the row into signals or an
 * orb purchase. UpdateState resets the row, then shows the card that fits the song's price and
 * record. It also leaves songId, price and prevLockedTrackName behind for the click methods, so a
 * row must be bound before it is clicked. Preview taps only send a signal; the icons and the disco
 * animation change when the row receives that signal back through HandleSignal.
 */
#include "menus/MenuItem2Script.hpp"

#include <charconv>
#include <exception>

#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Animator.hpp"
#include "platform/ui/Graphic.hpp"
#include "save/DataSaver.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

namespace {

// Null is accepted because the parts of a row differ by interface version, so a row may leave
// fields unset.
void Show(Engine::GameObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

// Sets a text without allocating once its buffer has grown to the length.
void SetText(Engine::UI::Text* text, std::string_view value) {
    if (text != nullptr && text->text != value) text->text.assign(value);
}

// The buffer is large enough for the longest int64_t, which takes 20 characters with its sign.
// to_chars writes no terminator, so the view is built from the returned end.
void SetNumber(Engine::UI::Text* text, int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetText(text, ec == std::errc() ? std::string_view(buffer, static_cast<std::size_t>(end - buffer)) : "");
}

}  // namespace

// A failed load is logged and becomes null, so no exception reaches a binding or a tap. Callers
// must check for null: a SCORE row then stays locked, and OnClickBuyOrbs does nothing.
std::shared_ptr<DataSave> MenuDataSave() {
    if (auto save = Common::InstanceBox::Get<DataSave>()) return save;
    try {
        const auto settings = Common::InstanceBox::Get<GameSettings>();
        return DataSaver::Instance().Load<DataSave>(settings ? settings->PathSaves
                                                             : GameSettings{}.PathSaves);
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string("the song row has no save: ") + e.what());
        return nullptr;
    }
}

bool MenuItem2Script::UI1() const {
    return Session::Instance().IsUI1();
}
bool MenuItem2Script::UI2() const {
    return Session::Instance().IsUI2();
}
bool MenuItem2Script::UI3() const {
    return Session::Instance().IsUI3();
}

// Shows one card per binding: everything a previous song may have left visible is hidden first,
// then the branches below turn parts on. Own tracks return early, locked songs return from the
// switch, and the rest reach the playable card at the end. The disco animation is not reset here;
// SetIsPlaying with an id does that.
void MenuItem2Script::UpdateState(const TrackData& trackData, const TrackSave* trackSave) {
    SetIsPlaying(false);
    for (Engine::GameObject* star : StarImages) Show(star, false);
    const Session& session = Session::Instance();
    const bool ui1 = session.IsUI1(), ui2 = session.IsUI2();
    if (ui1) {
        if (Engine::Transform* play = transform().Find("buttonPlayTrack/imageRecord/Image play")) {
            playImage = &play->gameObject();
            if (auto* image = playImage->GetComponent<Engine::UI::Image>())
                image->sprite = session.PlaybackInMenu ? SpriteDishPlay : SpriteDishEmpty;
        }
    }
    if (Engine::Transform* pause = transform().Find("buttonPlayTrack/imageRecord/Image pause"))
        pauseImage = &pause->gameObject();
    // Looked up again on each binding until the settings are registered, then kept.
    if (!settings) settings = Common::InstanceBox::Get<GameSettings>();
    // The id must be set before SetTitle and the own track test below, since both read songId.
    // Assigning only on a change lets a rebind reuse the string's buffer.
    if (songId != trackData.SongId) songId.assign(trackData.SongId);
    if (trackName != trackData.Name) trackName.assign(trackData.Name);
    DisableLayouts();
    SetTitle(trackData.Name);
    if (ui1 && ButtonBackPlay != nullptr) ButtonBackPlay->sprite = SpriteButtonStandart;

    if (TrackSave::IsUserTrack(songId)) {
        if (ui2) {
            Show(BackUserTrack, true);
            if (CoverImage != nullptr && CoverFor) CoverImage->sprite = CoverFor(trackData);
        }
        if (ui1 && ButtonBackPlay != nullptr) ButtonBackPlay->sprite = SpriteButtonUserTrack;
        SetScoreAndStars(trackSave);
        return;
    }
    const bool mostPlayed = trackData.MostPlayed;
    if (ui2) {
        Show(BackMostPlayed, mostPlayed);
        if (CoverImage != nullptr && CoverFor) CoverImage->sprite = CoverFor(trackData);
    }
    const Price songPrice = trackData.Price.value_or(Price());
    // Own tracks have already returned, so the record is taken as a catalogue record. The cast
    // keeps null as null, and a song without a record counts as not opened.
    const auto* content = static_cast<const ContentTrackSave*>(trackSave);
    const bool opened = content != nullptr && content->IsOpened;
    // A price value of 0 skips the switch and the song is playable; a value of 1 or more locks it
    // until IsOpened is set. The price is remembered only here, for OnClickBuyOrbs to charge.
    if (songPrice.Value >= 1 && !opened) {
        price = songPrice;
        switch (songPrice.PriceType) {
            case Price::Type::ADS:
                if (ui2) {
                    // The most played background is already on for such songs, so the background
                    // for the price type is shown only for the others and the two never overlap.
                    Show(BackAds, !mostPlayed);
                    Show(CoverOverlay, true);
                }
                Show(CardLockedAds, true);
                return;
            case Price::Type::ORBS:
                if (ui2) {
                    Show(BackStandart, !mostPlayed);
                    Show(CoverOverlay, true);
                }
                Show(CardLockedOrbs, true);
                SetNumber(TextOrbsPrice, songPrice.Value);
                return;
            case Price::Type::SCORE: {
                if (ui2) Show(BackStandart, !mostPlayed);
                bool passed = false;
                const TrackData* earlier = nullptr;
                const auto save = MenuDataSave();
                try {
                    if (settings && settings->Content && save)
                        passed = settings->Content->IsPrevSimpleTrackComplete(songId, *save, earlier);
                } catch (const std::exception&) {
                    passed = false;  // not in the loaded catalogue: no earlier song to name
                }
                // The name is kept for the toast of OnClickLockedItem. Clearing it otherwise stops
                // a reused row from naming the earlier song of its previous binding.
                if (earlier != nullptr) {
                    if (prevLockedTrackName != earlier->Name) prevLockedTrackName.assign(earlier->Name);
                } else {
                    prevLockedTrackName.clear();
                }
                // Passing the earlier song does not set IsOpened; the lock is worked out again
                // from the save on each binding.
                if (passed)
                    SetScoreAndStars(trackSave);
                else
                    Show(CardLockedProgress, true);
                return;
            }
        }
    }
    if (ui2) Show(BackStandart, !mostPlayed);
    SetScoreAndStars(trackSave);
}

// Star images are lit from the first one: with StarsCount 2 and three images, indexes 0 and 1 are
// shown and 2 is hidden. A song without a record gets no stars and a best score of 0.
void MenuItem2Script::SetScoreAndStars(const TrackSave* save) {
    Show(CardOpened, true);
    const int32_t stars = save != nullptr ? save->StarsCount : 0;
    for (std::size_t i = 0; i < StarImages.size(); ++i) Show(StarImages[i], static_cast<int32_t>(i) < stars);
    if (TextBestScore != nullptr) SetNumber(TextBestScore, save != nullptr ? save->Score : 0);
}

void MenuItem2Script::DisableLayouts() {
    if (UI2()) {
        Show(BackStandart, false);
        Show(BackMostPlayed, false);
        Show(BackAds, false);
        Show(BackUserTrack, false);
        Show(CoverOverlay, false);
        Show(PlayMusicAnimation, false);
    }
    Show(CardOpened, false);
    Show(CardLockedProgress, false);
    Show(CardLockedAds, false);
    Show(CardLockedOrbs, false);
}

// A catalogue name with exactly one ';' is split into artist and title, so "A;B" gives title "B"
// and artist "A". With no ';' or more than one, the whole name becomes the title. Spaces around
// the separator are kept.
void MenuItem2Script::SetTitle(std::string_view name) {
    if (TrackSave::IsUserTrack(songId)) {
        // An own track's name is its file name already.
        SetText(TextTitle, name);
        SetText(TextArtist, "");
        return;
    }
    const std::size_t split = name.find(';');
    if (split != std::string_view::npos && name.find(';', split + 1) == std::string_view::npos) {
        SetText(TextTitle, name.substr(split + 1));
        SetText(TextArtist, name.substr(0, split));
    } else {
        SetText(TextTitle, name);
        SetText(TextArtist, "");
    }
}

// A string literal would select the bool overload, because pointer to bool outranks the conversion
// to string_view; pass a string or a view. When the id differs, only the animation stops and
// isPlaying keeps its value, so this relies on UpdateState having cleared it.
void MenuItem2Script::SetIsPlaying(std::string_view id) {
    if (!Session::Instance().PlaybackInMenu) return;
    if (id == songId) {
        SetIsPlaying(true);
        StartDisco(true);
    } else {
        StartDisco(false);
    }
}

void MenuItem2Script::SetIsPlaying(bool playing) {
    isPlaying = playing;
    if (pauseImage != nullptr) pauseImage->SetActive(playing);
    // The play icon gives way only when a pause icon exists to replace it, so the button is not
    // left blank.
    if (playImage != nullptr) playImage->SetActive(!playing || !UI1() || pauseImage == nullptr);
}

void MenuItem2Script::StartDisco(bool isDisco) {
    if (UI2()) Show(PlayMusicAnimation, isDisco);
    // disco_ starts empty, so the first call sets a trigger even for false; later calls with the
    // same value do nothing.
    if (PlaybackAnimation == nullptr || disco_ == isDisco) return;
    disco_ = isDisco;
    // The opposite trigger is cleared first, so a quick play and pause does not leave both
    // waiting.
    PlaybackAnimation->ResetTrigger(isDisco ? "stopDisco" : "disco");
    PlaybackAnimation->SetTrigger(isDisco ? "disco" : "stopDisco");
}

void MenuItem2Script::ShowPreviewDish(bool shown) {
    if (Engine::Transform* dish = transform().Find("buttonPlayTrack")) dish->gameObject().SetActive(shown);
}

void MenuItem2Script::OnClickPlayMusic() {
    if (!Session::Instance().PlaybackInMenu) return;
    if (!isPlaying) {
        GetContext().Signals().Send(SignalOnTrackPlay{songId});
    } else {
        Engine::Log::Info("pause");
        GetContext().Signals().Send(SignalOnTrackPause{songId});
    }
}

void MenuItem2Script::OnClickPlay() {
    GetContext().Signals().Send(SignalOnTrackClicked(songId));
}

void MenuItem2Script::OnClickBuyAds() {
    GameTools::AnalyticsHelper::EventButtonClick("locked_ads_item");
    SignalShowRewardedVideo signal;
    signal.RewardType = RewardType::TRACK;
    signal.SongId = songId;
    signal.SkinId = 0;
    GetContext().Signals().Send(signal);
}

// With 120 orbs and a price of 100, 20 remain and the song opens; with 99, only the toast is sent.
// The record is a reference into the save, so the payment and the unlock go out in the same write.
// If that write fails, the error is logged, the change stays in memory and the song still plays.
void MenuItem2Script::OnClickBuyOrbs() {
    GameTools::AnalyticsHelper::EventButtonClick("locked_orbs_item");
    const auto save = MenuDataSave();
    if (!save) return;
    ContentTrackSave& record = save->GetContentTrackSave(songId);
    // A second tap before the scene changes finds the song opened: it plays, and pays nothing.
    if (record.IsOpened) {
        OnClickPlay();
        return;
    }
    if (save->Orbs >= price.Value) {
        save->Orbs -= price.Value;
        GameTools::AnalyticsHelper::EventBuy(trackName, "song", -price.Value);
        record.IsOpened = true;
        try {
            DataSaver::Instance().Save(settings ? settings->PathSaves : GameSettings{}.PathSaves, save);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("the save could not be written: ") + e.what());
        }
        OnClickPlay();
    } else {
        GetContext().Signals().Send(SignalShowToast(ConstantMessages::NOT_ENOUGHT_ORBS));
    }
}

void MenuItem2Script::OnClickLockedItem() {
    GameTools::AnalyticsHelper::EventButtonClick("locked_item");
    GetContext().Signals().Send(SignalShowToast("Pass " + prevLockedTrackName));
}

// Each row reacts to any song's start, because another song starting must switch this row off. A
// pause concerns only the row of that song.
void MenuItem2Script::HandleSignal(const SignalOnTrackPlay& signal) {
    SetIsPlaying(signal.SongId == songId);
    StartDisco(signal.SongId == songId);
}

void MenuItem2Script::HandleSignal(const SignalOnTrackPause& signal) {
    if (signal.SongId != songId) return;
    SetIsPlaying(false);
    StartDisco(false);
}

}  // namespace Lumenrun
