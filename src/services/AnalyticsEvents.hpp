/*
 * Holds the strings that the game's analytics use as event names, parameter keys and parameter
 * values. AnalyticsHelper passes on those it uses unchanged, so editing such a string changes the
 * collected data, while renaming a constant affects only the source. The members are static
 * constexpr and thus implicitly inline, so many source files can include the header without a
 * separate definition.
 */
#pragma once

namespace GameTools {

// The game's analytics vocabulary.
struct AnalyticsEvents {
    // AnalyticsHelper sends each of the four song event names twice, as the event's name and as
    // its event_name parameter, so both change together.
    static constexpr const char* EVENT_SONG_START = "song_start";
    static constexpr const char* EVENT_SONG_END = "song_end";
    static constexpr const char* EVENT_SONG_RESULT = "song_result";
    static constexpr const char* EVENT_SONG_FAIL = "song_fail";
    static constexpr const char* PARAM_SONG_NAME = "song_name";
    static constexpr const char* PARAM_SONG_ID = "song_id";
    static constexpr const char* PARAM_SONG_INDEX = "song_index";
    static constexpr const char* PARAM_SONG_BPM = "song_bpm";
    static constexpr const char* PARAM_USER_TRACK = "user_track";
    static constexpr const char* PARAM_UNLOCK = "unlock";
    static constexpr const char* PARAM_PROGRESS = "progress";
    static constexpr const char* PARAM_SCORE = "score";
    static constexpr const char* PARAM_PLAYTIME = "playtime";
    static constexpr const char* PARAM_CURRENCY = "currency";
    static constexpr const char* PARAM_CHALLENGE = "challenge";
    static constexpr const char* PARAM_OBSTACLE = "obstacle";
    // These are values rather than keys, and some contain capitals, spaces and hyphens; the helper
    // copies the caller's unlock text as it is.
    static constexpr const char* VALUE_UNLOCK_DEFAULT = "Default";
    static constexpr const char* VALUE_UNLOCK_PROGRESSION = "Progression";
    static constexpr const char* VALUE_UNLOCK_ADS = "Ads";
    static constexpr const char* VALUE_UNLOCK_CURRENCY_SOFT = "Currency - Soft";
    static constexpr const char* VALUE_UNLOCK_CURRENCY_HARD = "Currency - Hard";
    static constexpr const char* VALUE_UNLOCK_GIFT = "Gift";
    static constexpr const char* BUY_TYPE_SONG = "song";
    static constexpr const char* BUY_TYPE_SKIN = "skin";
    static constexpr const char* INCOME_ADS = "menu_ads";
    static constexpr const char* INCOME_GAME = "game";
    // Both EventRewardedVideoPlacement overloads send this name; their keys placement, result and
    // cooldown are literals in AnalyticsHelper.cpp.
    static constexpr const char* EVENT_REWARD_PLACEMENT = "reward_placement";
    static constexpr const char* PARAM_PLACEMENT_REBORN = "reborn";
    static constexpr const char* PARAM_PLACEMENT_COIN_HOMEPAGE = "coin_homepage";
    static constexpr const char* PARAM_PLACEMENT_SONG_HOMEPAGE = "song_homepage";
    static constexpr const char* PARAM_PLACEMENT_BALL_SHOP = "ball_shop";
    static constexpr const char* PARAM_PLACEMENT_OWNSONG_HOMEPAGE = "ownsong_homepage";
    static constexpr const char* PARAM_PLACEMENT_DOUBLE_RESULT = "double_result";
    static constexpr const char* PARAM_PLACEMENT_FINISH_SCREEN_UNLOCK_TRACK = "finish_screen_unlock_track";
};

}  // namespace GameTools
