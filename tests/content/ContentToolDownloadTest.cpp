/*
 * Sends real requests to a small local server and steps a headless engine until the answers
 * arrive. The first half tests single downloads: stalls, error answers, retries and the overall
 * time limit, with the server's counters showing how many attempts were made. The second half
 * configures the content tool to point at the same server and checks the listing, from the
 * encrypted folder name to the addresses it returns. Retry counts exclude the first attempt, so 3
 * retries mean up to 4 requests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/ContentToolDeployment.hpp"
#include "content/ContentToolServerFixture.hpp"
#include "content/KelContentTool.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "content/KelContentToolUtils.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"

namespace {

using namespace Kelmora::ContentTool;
using ContentToolTesting::ServedFolder;
using ContentToolTesting::StepUntil;
using namespace std::chrono_literals;

// The body stays unset when the callback receives no request, which keeps a failure apart from an
// empty answer. The call count lets tests check that the callback ran exactly once.
struct Answer {
    bool done = false;
    std::optional<std::string> body;
    std::string error;
    int calls = 0;
};

struct DownloadFixture {
    TestSupport::HeadlessEngine engine{1.0 / 60};
    // A reference to the shared instance, not a copy, so settings made through it apply to the
    // instance that the rest of the code uses.
    KelContentToolUtils& utils = KelContentToolUtils::Instance();

    Answer Download(const std::string& url, int32_t timeout, int32_t retries) {
        Answer answer;
        utils.OnDownloadFile(
            url,
            [&answer](Engine::WebRequest* request, const std::string& error) {
                ++answer.calls;
                answer.done = true;
                // The text is copied out during the callback, so the answer does not depend on the
                // request afterwards.
                if (request != nullptr) answer.body = request->text();
                answer.error = error;
            },
            {}, timeout, retries, 0);
        EXPECT_TRUE(StepUntil(engine, [&answer] { return answer.done; }));
        engine.Step(3);  // a second answer would come now
        return answer;
    }
};

TEST(KelContentToolUtils, StalledAttemptsAreRetriedAndEndWithTheError) {
    ServedFolder served;
    DownloadFixture f;
    // The stall budget is the time-out multiplied by this unit, so a shorter unit lets the test
    // see real stalls without long waits.
    f.utils.StallUnit = 100ms;
    EXPECT_EQ(f.utils.StallBudget(-5), 100ms);  // a negative time-out counts as 1
    EXPECT_EQ(f.utils.StallBudget(3), 300ms);
    Engine::LogCapture log(true);
    const Answer answer = f.Download(served.Url("/stall"), -5, 2);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.body);
    EXPECT_NE(answer.error.find("stalled"), std::string::npos) << answer.error;
    // The first attempt and two retries.
    EXPECT_EQ(served.stalls, 3);
}

TEST(KelContentToolUtils, ErrorAnswersAreRetriedLikeStalls) {
    ServedFolder served;
    DownloadFixture f;
    Engine::LogCapture log(true);
    const Answer failed = f.Download(served.Url("/fail"), 30, 3);
    EXPECT_FALSE(failed.body);
    EXPECT_NE(failed.error.find("500"), std::string::npos) << failed.error;
    // The first attempt and three retries, all answered with an error.
    EXPECT_EQ(served.failures, 4);

    const Answer recovered = f.Download(served.Url("/flaky"), 30, 3);
    EXPECT_EQ(recovered.calls, 1);
    EXPECT_EQ(recovered.body, "ok");
    // Success ends the retries: three requests were made where four were allowed.
    EXPECT_EQ(served.flaky, 3);

    // Nothing is expected to listen on this port, so the failure comes from the connection and not
    // from an HTTP status.
    const Answer refused = f.Download("http://127.0.0.1:1/nothing", 30, 1);
    EXPECT_FALSE(refused.body);
    EXPECT_FALSE(refused.error.empty());

    // An empty address must still report back, and just once, or a caller would wait forever.
    const Answer none = f.Download("", 30, 3);
    EXPECT_EQ(none.calls, 1);
    EXPECT_FALSE(none.body);
}

TEST(KelContentToolUtils, ChunkedBytesOfUnknownSizeAreNoStall) {
    ServedFolder served;
    DownloadFixture f;
    // Progress stays 0 without a size; bytes still arrive, so the attempt goes on.
    const Answer answer = f.Download(served.Url("/chunked"), 1, 3);
    EXPECT_EQ(answer.body, "xxxxx");
    // A single request shows that the slow answer was not taken for a stall and retried.
    EXPECT_EQ(served.chunked, 1);
}

TEST(KelContentToolUtils, AnAttemptEndsAfterTheTimeLimitOfItsClock) {
    ServedFolder served;
    DownloadFixture f;
    // A second per byte of the attempt being served: bytes keep coming, so only the limit ends it.
    f.utils.RealClock = [&served] { return static_cast<double>(served.trickleTicks.load()); };
    f.utils.MaxTimeInDownload = 5;
    Engine::LogCapture log(true);
    const Answer answer = f.Download(served.Url("/trickle"), 30, 1);
    EXPECT_FALSE(answer.body);
    EXPECT_EQ(answer.error, "no complete answer within 5 s");
    // One retry is allowed and both attempts run into the limit.
    EXPECT_EQ(served.trickles, 2);
}

// The listing over the fixture's server, with the deployment pointing at it.
struct ListingFixture {
    ServedFolder& served;
    DownloadFixture f;
    // The folder name is always encrypted with the same password, while the one used for
    // decrypting can be passed in. A different one gives a deployment whose folder cannot be
    // recovered, as the wrong-key case needs.
    explicit ListingFixture(ServedFolder& s, const std::string& folder = "songs",
                            const std::string& password = "abc123")
        : served(s) {
        ContentToolDeployment d;
        d.ListingHost = served.Server().BaseUrl();
        d.StorageBase = served.Server().StorageBase();
        d.Password = password;
        d.FolderKey = KelContentToolEncryption::Encrypt(folder, "abc123");
        KelContentTool::Configure(d);
    }
    // Starts a listing and steps the engine until its callback has filled the result. If it never
    // arrives, the check fails and a default result is returned.
    KelInfoWithContentResult List() {
        std::optional<KelInfoWithContentResult> result;
        KelContentTool::LoadDataWithContentFiles(
            [&result](const KelInfoWithContentResult& r) { result = r; });
        EXPECT_TRUE(StepUntil(f.engine, [&result] { return result.has_value(); }));
        return result.value_or(KelInfoWithContentResult{});
    }
};

TEST(KelContentTool, ListsAndPairsAFolderWithAFreshAddressEachTime) {
    ServedFolder served;
    served.Write("songs/Star_Kel.mp3");
    served.Write("songs/Star_Kel.bin");
    served.Write("songs/Moon.mp3");
    ListingFixture listing(served);
    Engine::LogCapture log(true);
    for (int call = 0; call < 2; ++call) {
        const auto result = listing.List();
        EXPECT_EQ(result.resultCode, KelContentResultCode::Success);
        EXPECT_EQ(result.info, "Success");
        ASSERT_TRUE(result.linkData);
        // Three files give one entry: the two Star files share a stem and form a pair, while Moon
        // has no .bin and is left out. The stem is split at the underscore into song and singer.
        ASSERT_EQ(result.linkData->size(), 1u);
        const KelInfoWithContent& star = result.linkData->front();
        EXPECT_EQ(star.songName, "Star");
        EXPECT_EQ(star.singer, "Kel");
        EXPECT_EQ(star.urlSong, served.Server().StorageBase() + "songs/Star_Kel.mp3");
        EXPECT_EQ(star.urlContent, served.Server().StorageBase() + "songs/Star_Kel.bin");
    }
    // Both calls must reach the server, so the second result cannot be a stored copy of the first.
    EXPECT_EQ(served.CountLines("GET /api/objects?folder=songs 200"), 2);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("folder=songs"), std::string::npos)
            << line.text;  // the address is not logged
        EXPECT_EQ(line.text.find("abc123"), std::string::npos) << line.text;
    }
}

TEST(KelContentTool, FolderNamesAndKeysAreEncodedInTheAddresses) {
    ServedFolder served;
    // These characters have a meaning in addresses: a bare & would end the folder parameter, and a
    // bare # would cut off the rest as a fragment.
    served.Write("my songs&x=1/Sun #1.mp3", "song bytes");
    served.Write("my songs&x=1/Sun #1.bin");
    ListingFixture listing(served, "my songs&x=1");
    const auto result = listing.List();
    ASSERT_EQ(result.resultCode, KelContentResultCode::Success) << result.info;
    ASSERT_EQ(result.linkData->size(), 1u);
    EXPECT_EQ(result.linkData->front().songName, "Sun #1");
    // The address the listing made fetches the file.
    const Answer song = listing.f.Download(result.linkData->front().urlSong, 30, 0);
    EXPECT_EQ(song.body, "song bytes");
}

TEST(KelContentTool, ListingFailuresHaveTheirCodes) {
    Engine::LogCapture log(true);
    {
        // Each case has its own server in its own scope, so request counts start from zero.
        ServedFolder served(/*nonArrayListing=*/true);
        ListingFixture listing(served);
        const auto result = listing.List();
        EXPECT_EQ(result.resultCode, KelContentResultCode::ServerDataEmpty);
        EXPECT_EQ(result.info, "ServerDataEmpty");
        // The list is absent, not merely empty, when the server's answer is no array.
        EXPECT_FALSE(result.linkData);
    }
    {
        ServedFolder served;
        ListingFixture listing(served, "missing");
        const auto result = listing.List();
        EXPECT_EQ(result.resultCode, KelContentResultCode::DownloadFailed);
        // Finding the text at position 0 makes this a prefix check; the download's own error
        // follows it.
        EXPECT_EQ(result.info.rfind("DownloadFailed: ", 0), 0u) << result.info;
        EXPECT_NE(result.info.find("404"), std::string::npos) << result.info;
        EXPECT_EQ(served.CountLines("GET /api/objects?folder=missing 404"), 4);  // all attempts made
    }
    {
        ServedFolder served;
        ListingFixture listing(served, "songs", "wrong1");
        const auto result = listing.List();
        EXPECT_EQ(result.resultCode, KelContentResultCode::WrongKey);
        EXPECT_EQ(result.info, "WrongKey");
        // An empty key ends with the same code as a wrong one.
        KelContentTool::InitKey("");
        EXPECT_EQ(listing.List().resultCode, KelContentResultCode::WrongKey);
        EXPECT_TRUE(served.Lines().empty());  // no request without a folder
    }
    {
        ServedFolder served;
        ListingFixture listing(served);
        // The key is right this time but there is no host to ask, which has a code of its own.
        KelContentTool::Current().listingHost.clear();
        EXPECT_EQ(listing.List().resultCode, KelContentResultCode::Failed);
    }
}

}  // namespace
