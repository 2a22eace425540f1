// The save store's writer thread: order and coalescing of writes, failures, and what a process
// killed right after handing a save over leaves on disk.
#include "save/SaveWriter.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSaver.hpp"
#include "support/TempFolder.hpp"

using namespace Lumenrun;

namespace {

// Records writes as "file:first byte"; the first write waits until the test opens the gate.
struct GatedWrites {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool open = false;
    std::vector<std::string> seen;

    SaveWriter::WriteFunction Function() {
        return [this](const std::filesystem::path& file, std::span<const uint8_t> bytes) {
            std::unique_lock lock(mutex);
            if (!started) {
                started = true;
                cv.notify_all();
                cv.wait(lock, [this] { return open; });
            }
            if (file.filename() == "broken") throw Engine::FileError("disk full", file);
            seen.push_back(file.filename().string() + ":" + std::to_string(bytes.empty() ? -1 : bytes[0]));
        };
    }
    void WaitStarted() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return started; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(SaveWriter, WritesInOrderKeepingOnlyTheNewestQueuedBytesOfAFile) {
    Engine::LogCapture log(true);
    GatedWrites gate;
    SaveWriter writer(gate.Function());
    writer.Write("/d/a", {1});
    gate.WaitStarted();  // a:1 is being written
    writer.Write("/d/a", {2});
    writer.Write("/d/b", {7});
    writer.Write("/d/broken", {9});
    writer.Write("/d/a", {3});  // replaces a:2, which has not started
    gate.Open();
    writer.WaitFor("/d/a");
    writer.Flush();
    EXPECT_EQ(gate.seen, (std::vector<std::string>{"a:1", "a:3", "b:7"}));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "save data not written: disk full"));
}

// What each write reported, by the name given with it.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> seen;
    SaveWriter::Report For(std::string name) {
        return [this, name](const SaveWriter::Outcome& outcome) {
            std::lock_guard lock(mutex);
            seen.push_back(name + ":" + outcome.value_or("ok"));
        };
    }
};

TEST(SaveWriter, EachWriteReportsItsOutcomeBeforeItsWaitersGoOn) {
    Engine::LogCapture log(true);
    GatedWrites gate;
    Reports reports;
    SaveWriter writer(gate.Function());
    writer.Write("/d/a", {1}, reports.For("a1"));
    gate.WaitStarted();
    writer.Write("/d/a", {2}, reports.For("a2"));
    writer.Write("/d/broken", {9}, reports.For("broken"));
    writer.Write("/d/a", {3}, reports.For("a3"));  // replaces a:2: both learn how a:3 went
    writer.Write("/d/b", {7});                     // no report wanted
    gate.Open();
    writer.Flush();
    // No lock needed any more: every report was made before Flush returned.
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"a1:ok", "a2:ok", "a3:ok", "broken:disk full"}));
    EXPECT_EQ(gate.seen, (std::vector<std::string>{"a:1", "a:3", "b:7"}));
}

TEST(SaveWriter, TheDestructorFinishesQueuedWrites) {
    GatedWrites gate;
    {
        SaveWriter writer(gate.Function());
        writer.Write("/d/a", {1});
        gate.WaitStarted();
        writer.Write("/d/b", {2});
        gate.Open();
    }
    EXPECT_EQ(gate.seen, (std::vector<std::string>{"a:1", "b:2"}));
}

std::shared_ptr<DataSave> SaveWithOrbs(int32_t orbs, int records) {
    auto save = std::make_shared<DataSave>();
    save->Orbs = orbs;
    for (int i = 0; i < records; ++i) save->GetContentTrackSave("song_" + std::to_string(i)).Score = orbs + i;
    return save;
}

const std::string kPath = "/game_data_v3";

TEST(DataSaver, BackgroundSavesAreReadBackAndASyncSaveIsNotOvertaken) {
    Engine::LogCapture log(true);
    TestSupport::TempFolder folder;
    {
        DataSaver saver(folder.Path());
        saver.SaveInBackground(kPath, SaveWithOrbs(1, 10));
        saver.SaveInBackground(kPath, SaveWithOrbs(2, 10));
        EXPECT_EQ(saver.Load<DataSave>(kPath)->Orbs, 2);  // the object handed over, at once
        saver.Save(kPath, SaveWithOrbs(3, 10));
        saver.Flush();
        EXPECT_EQ(DataSaver(folder.Path()).Load<DataSave>(kPath)->Orbs, 3);
        saver.SaveInBackground(kPath, SaveWithOrbs(4, 10));
    }  // the store's end finishes the write
    EXPECT_EQ(*DataSaver(folder.Path()).Load<DataSave>(kPath), *SaveWithOrbs(4, 10));
}

// The outcome of a background write reaches the caller only through the main-thread queue.
TEST(DataSaver, ABackgroundWritesOutcomeComesBackThroughTheMainThreadQueue) {
    Engine::LogCapture log(true);
    TestSupport::TempFolder folder;
    Engine::DoOnMainThread mainThread;
    DataSaver saver(folder.Path(), &mainThread);
    std::vector<DataSaver::WriteOutcome> outcomes;
    const auto record = [&outcomes](const DataSaver::WriteOutcome& o) { outcomes.push_back(o); };

    std::filesystem::create_directories(folder / "game_data_v3_DataSave");  // a folder where the file goes
    saver.SaveInBackground(kPath, SaveWithOrbs(1, 10), record);
    saver.Flush();
    EXPECT_TRUE(outcomes.empty());  // not on the writer thread
    EXPECT_EQ(mainThread.RunQueued(), 1u);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].has_value());
    EXPECT_FALSE(outcomes[0]->empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "save data not written: "));

    std::filesystem::remove(folder / "game_data_v3_DataSave");
    saver.SaveInBackground(kPath, SaveWithOrbs(2, 10), record);
    saver.Flush();
    EXPECT_EQ(mainThread.RunQueued(), 1u);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], std::nullopt);
    EXPECT_EQ(DataSaver(folder.Path()).Load<DataSave>(kPath)->Orbs, 2);

    // A store without a queue takes no report, rather than calling it on the writer thread.
    DataSaver noQueue(folder.Path());
    EXPECT_THROW(noQueue.SaveInBackground(kPath, SaveWithOrbs(3, 10), record), std::logic_error);
    noQueue.Flush();
    EXPECT_EQ(DataSaver(folder.Path()).Load<DataSave>(kPath)->Orbs, 2);  // nothing was handed over
}

// A child process saves, hands a newer save to the writer and is killed the moment the call
// returns (optionally after Flush). The file it leaves must decode completely: the newer save,
// or (without Flush) possibly the older one, never a part of either.
TEST(DataSaver, AProcessKilledRightAfterABackgroundSaveLeavesACompleteFile) {
    constexpr int kRecords = 4000;  // a write that takes a while, so kills land inside it
    const DataSave older = *SaveWithOrbs(1, kRecords);
    const DataSave newer = *SaveWithOrbs(2, kRecords);
    for (bool flush : {false, true}) {
        int newerSeen = 0;
        for (int round = 0; round < 6; ++round) {
            TestSupport::TempFolder folder;
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                Engine::Log::SetConsoleEnabled(false);
                DataSaver saver(folder.Path());
                saver.Save(kPath, SaveWithOrbs(1, kRecords));
                saver.SaveInBackground(kPath, SaveWithOrbs(2, kRecords));
                if (flush) saver.Flush();
                kill(getpid(), SIGKILL);
                _exit(3);  // not reached
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

            const auto bytes = Engine::FileSystem::ReadBytes(folder / "game_data_v3_DataSave");
            DataSave found;
            ASSERT_NO_THROW(found = DataSaveFormat::Decode(bytes)) << "round " << round;
            EXPECT_TRUE(found == newer || found == older) << "round " << round << " orbs " << found.Orbs;
            if (flush) {
                EXPECT_EQ(found, newer) << "round " << round;
            }
            newerSeen += found == newer ? 1 : 0;
        }
        RecordProperty(flush ? "newer_after_flush" : "newer_without_flush", newerSeen);
    }
}

}  // namespace
