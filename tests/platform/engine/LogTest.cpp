/*
 * Checks that log captures record levels and text, nest, and restore the console setting, and that
 * the development log writes only while switched on.
 */
#include "platform/engine/Log.hpp"

#include <gtest/gtest.h>

#include "core/Development.hpp"

using Engine::Log;
using Engine::LogCapture;
using Engine::LogLevel;

TEST(Log, CaptureRecordsLevelsAndNests) {
    LogCapture outer(true);
    Log::Info("one");
    {
        LogCapture inner(true);
        Log::Warning("two");
        Log::Error("three");
        EXPECT_EQ(inner.Lines().size(), 2u);
        EXPECT_TRUE(inner.Contains(LogLevel::Error, "thr"));
        EXPECT_FALSE(inner.Contains(LogLevel::Info, "one"));
    }
    Log::Info("four");
    // The outer capture also receives the two lines logged inside the inner one, so it holds one,
    // two, three and four in order.
    ASSERT_EQ(outer.Lines().size(), 4u);
    EXPECT_EQ(outer.Texts(LogLevel::Info), (std::vector<std::string>{"one", "four"}));
    EXPECT_EQ(outer.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(outer.Count(LogLevel::Error), 1u);
}

TEST(Log, QuietCaptureRestoresConsoleSetting) {
    // The console must be on beforehand, otherwise the check after the block could not tell a
    // restored setting from one left alone.
    ASSERT_TRUE(Log::ConsoleEnabled());
    {
        LogCapture capture(true);
        EXPECT_FALSE(Log::ConsoleEnabled());
    }
    EXPECT_TRUE(Log::ConsoleEnabled());
}

TEST(Development, WritesOnlyWhileActive) {
    LogCapture capture(true);
    // The switch is static and outlives a test, so it is set here rather than assumed, and is
    // turned off again below.
    Common::Development::SetActiveLog(false);
    Common::Development::Log("hidden", LogLevel::Warning);
    Common::Development::SetActiveLog(true);
    Common::Development::Log("shown", LogLevel::Warning);
    Common::Development::Log("plain");
    Common::Development::SetActiveLog(false);
    Common::Development::Log("hidden again");
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0].text, "shown");
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
    // A message logged without a level is recorded as Info.
    EXPECT_EQ(capture.Lines()[1].level, LogLevel::Info);
}
