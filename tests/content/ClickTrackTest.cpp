// Click tracks and their onset detector, which the sync measurement relies on.
#include "content/demo/ClickTrack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Lumenrun::Demo::ClickOnsetDetector;
using Lumenrun::Demo::DetectClickOnsets;
using Lumenrun::Demo::RenderClickTrack;

TEST(ClickTrack, OnsetsAreFoundOnTheirSampleWhetherFedWholeOrInPieces) {
    const int rate = 44100;
    const std::vector<double> times = {0.0, 0.25, 0.33, 1.0 + 7.0 / rate, 2.5};
    const auto track = RenderClickTrack(rate, times, 3.0);
    const auto onsets = DetectClickOnsets(track, rate);
    ASSERT_EQ(onsets.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(onsets[i], times[i], 0.5 / rate) << i;

    ClickOnsetDetector pieces(rate);
    for (size_t at = 0; at < track.size() / 2; at += 333)
        pieces.Feed(track.data() + at * 2, std::min<size_t>(333, track.size() / 2 - at));
    EXPECT_EQ(pieces.Onsets(), onsets);
}

TEST(ClickTrack, QuietClicksAndClicksOutsideTheTrackAreNotFound) {
    const int rate = 8000;
    const auto faint = RenderClickTrack(rate, {0.5}, 1.0, 0.05f);  // under the threshold
    EXPECT_TRUE(DetectClickOnsets(faint, rate).empty());
    const auto outside = RenderClickTrack(rate, {-0.1, 1.5}, 1.0);
    EXPECT_TRUE(DetectClickOnsets(outside, rate).empty());
}

// A click that rises over a few samples (as after a filter) is dated where it left the floor.
TEST(ClickTrack, ASoftenedRiseIsDatedFromItsStart) {
    const int rate = 44100;
    auto track = RenderClickTrack(rate, {0.5}, 1.0);
    const auto start = static_cast<size_t>(0.5 * rate);
    for (size_t i = 0; i < 10; ++i) {
        track[(start + i) * 2] *= static_cast<float>(i + 1) / 11.0f;
        track[(start + i) * 2 + 1] = track[(start + i) * 2];
    }
    const auto onsets = DetectClickOnsets(track, rate);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(onsets[0], 0.5, 1.5 / rate);
}

}  // namespace
