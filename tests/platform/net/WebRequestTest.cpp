/*
 * Exercises web requests end to end against an HTTP server running inside the test process, and
 * against files in its temporary folder. The fixture gives each test its own server and
 * main-thread queue. Most tests create a request bound to that queue, set its limits or callbacks,
 * send it, and then pump the queue until the request reports done. Only after that are the error
 * text, data or audio clip read. The routine test differs: there a headless engine steps its own
 * queue and the request is awaited.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "../../support/TempFolder.hpp"
#include "../audio/AudioTestSignals.hpp"
#include "platform/engine/DoOnMainThread.hpp"
#include "platform/net/WebRequest.hpp"
#include "support/Headless.hpp"

namespace {

using namespace std::chrono_literals;

// Binary mode keeps the bytes exactly as stored, which matters for audio data. A file that can't
// be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loopback server with slow, failing and truncated answers.
class LoopbackServer {
public:
    // Prepares the audio, registers the routes, then binds, starts the listening thread and waits
    // until it runs, so a finished constructor means requests can be sent. Handlers run on the
    // server's threads: what they reach through `this` is either written before listening starts
    // (`wav_`) or atomic (`stopping_`).
    LoopbackServer() {
        TestSupport::TempFolder* dir = &dir_;
        const auto wav = (*dir / "tone.wav").string();
        // One second at 44100 frames per second gives the 44100 samples that the audio tests
        // expect of a decoded clip.
        Engine::WriteAudioFile(wav, Engine::AudioFileFormat::Wav, 2, 44100, TestSupport::Tone(1.0, 440));
        wav_ = ReadFile(wav);
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        server_.Get("/tone.wav", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(wav_, "audio/wav");
        });
        // The answer succeeds as HTTP and claims to be audio, so only the decoding step can find
        // out that the body is HTML.
        server_.Get("/page.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>not here</html>", "audio/mpeg");
        });
        // Points the client from http to a file address; the matching test case expects this
        // redirect to end in an error.
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server_.Get("/to-hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Declares 1000 bytes, sends 500, hangs up.
        server_.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The offset counts the bytes already sent. The first
                                         // call sees 0 and sends 500, the second sees 500 and
                                         // returns false, which makes httplib drop the connection
                                         // with 500 bytes still owed.
                                         if (offset > 0) return false;
                                         const std::string half(500, 'x');
                                         sink.write(half.data(), half.size());
                                         return true;
                                     });
        });
        // 10 chunks of 1000 bytes, 30 ms apart, with a known length (progress can be computed).
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(10000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Checked before each chunk, so a server being torn down
                                         // gives up after about one 30 ms pause and doesn't play
                                         // out the whole answer.
                                         if (stopping_) return false;
                                         std::this_thread::sleep_for(30ms);
                                         // The minimum keeps the body from running past the
                                         // declared length: at offset 9000 exactly 1000 bytes
                                         // remain, and the total ends at 10000.
                                         const std::string chunk(std::min<size_t>(1000, 10000 - offset), 'y');
                                         sink.write(chunk.data(), chunk.size());
                                         return true;
                                     });
        });
        // Sends 100 bytes of 1000, then nothing until the server stops.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             const std::string part(100, 'z');
                                             sink.write(part.data(), part.size());
                                             return true;
                                         }
                                         // Holds the connection open and silent for up to 1000
                                         // waits of 10 ms, about 10 s, far beyond the 1 s stall
                                         // limit the test sets. Sleeping in short steps lets
                                         // `stopping_` end the wait early; one long sleep would
                                         // hold up the destructor.
                                         for (int i = 0; i < 1000 && !stopping_; ++i)
                                             std::this_thread::sleep_for(10ms);
                                         return false;
                                     });
        });
        // The system picks a free port, so test runs side by side don't collide. Binding happens
        // before the thread starts, so `port_` is fixed before anyone builds an address from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LoopbackServer() {
        // The flag goes first so that handlers inside `/slow` or `/stall` return soon. Stopping
        // then ends the listening call, and the join makes sure that no server thread still uses
        // the members when they are destroyed.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    const TestSupport::TempFolder& Dir() const { return dir_; }

private:
    TestSupport::TempFolder dir_;
    std::string wav_;
    httplib::Server server_;
    int port_ = 0;
    // Written by the test's thread and read by handlers on the server's threads, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Runs the main-thread queue, as the frame loop does, until the request is done.
void Pump(Engine::DoOnMainThread& queue, const Engine::WebRequest& request) {
    // A bound for requests that never finish: the test then fails with the address and doesn't
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
        // Requests finish inside this call, on the calling thread, so callbacks run here and may
        // touch the test's local variables without a lock.
        queue.RunQueued();
        std::this_thread::sleep_for(1ms);
    }
    // A fatal assertion in a helper only leaves the helper; the calling test carries on with its
    // own checks.
    ASSERT_TRUE(request.isDone()) << request.url();
}

// googletest builds a new fixture for each test, so no server or queue is shared between tests.
// Requests are locals of the test body and are therefore released before the queue and the server.
class WebRequestTest : public ::testing::Test {
protected:
    LoopbackServer server;
    Engine::DoOnMainThread queue;
};

TEST_F(WebRequestTest, AnswersAndFailuresGiveDataOrAnErrorText) {
    struct Case {
        std::string path;
        std::string text;   // expected body on success
        std::string error;  // expected fragment of the error text
    };
    // An empty error marks a case that must succeed. In the truncated case 1000 bytes are declared
    // and 500 sent, which leaves the 500 named in the message.
    const std::vector<Case> cases{
        {"/hello", "hello world", ""},
        {"/to-hello", "hello world", ""},
        {"/missing", "", "HTTP/1.1 404 Not Found"},
        {"/broken", "", "HTTP/1.1 500 Internal Server Error"},
        {"/truncated", "", "transfer closed with 500 bytes remaining"},
        {"/to-file", "", "file"},  // a server cannot send the request to a local file
    };
    for (const auto& c : cases) {
        auto request = Engine::WebRequest::Get(server.Url(c.path), queue);
        int completions = 0;
        request->SetCompletedCallback([&](Engine::WebRequest& r) {
            ++completions;
            // The request must already count as done when its callback runs, so a callback can
            // read the result.
            EXPECT_TRUE(r.isDone());
        });
        request->SendWebRequest();
        EXPECT_FALSE(request->isDone());  // only the main-thread queue can finish it
        Pump(queue, *request);
        EXPECT_EQ(completions, 1) << c.path;
        if (c.error.empty()) {
            EXPECT_EQ(request->error(), "") << c.path;
            EXPECT_EQ(request->text(), c.text);
            EXPECT_EQ(request->responseCode(), 200);
            EXPECT_EQ(request->downloadProgress(), 1.0f);
        } else {
            // Looks for a fragment, since the full text may hold more than the part that matters
            // here.
            EXPECT_NE(request->error().find(c.error), std::string::npos)
                << c.path << ": " << request->error();
        }
    }
}

TEST_F(WebRequestTest, ProgressRisesOnTheMainThread) {
    auto request = Engine::WebRequest::Get(server.Url("/slow"), queue);
    std::vector<float> seen;
    const auto mainThread = std::this_thread::get_id();
    request->SetProgressCallback([&](float p) {
        // The callback is run by `Pump` through the queue, so it must see the test's own thread
        // and not the one doing the transfer.
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        seen.push_back(p);
    });
    request->SendWebRequest();
    Pump(queue, *request);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->data().size(), 10000u);
    // Ten chunks 30 ms apart take about 300 ms while the queue is run about every millisecond.
    // Asking for three reports leaves room for a slow machine that merges some.
    ASSERT_GE(seen.size(), 3u);
    // Equal neighbours count as sorted, so a repeated value is accepted but a step back is not.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);
}

TEST_F(WebRequestTest, AStalledAnswerFailsAfterTheStallLimit) {
    auto request = Engine::WebRequest::Get(server.Url("/stall"), queue);
    // The server sends 100 bytes and then goes quiet, so the limit has to apply in the middle of a
    // body, not just while waiting for the first byte.
    request->SetStallTimeout(1s);
    request->SendWebRequest();
    Pump(queue, *request);
    EXPECT_EQ(request->error(), "Request stalled: nothing received for 1 s");
    // Reads the default limit from a fresh request. It is never sent, so its address doesn't
    // matter.
    EXPECT_EQ(Engine::WebRequest::Get("x", queue)->StallTimeout(), 60s);
}

TEST_F(WebRequestTest, AudioClipsFromHttpAndFiles) {
    // Unencoded, the space would be invalid in an address, `#` would start a fragment and `%` an
    // escape, so this name loads only if `FileAddress` encodes it.
    const auto file = server.Dir() / "my song #1 (100%).ogg";
    Engine::WriteAudioFile(file.string(), Engine::AudioFileFormat::Ogg, 1, 22050,
                           TestSupport::Tone(0.5, 440, 22050, 1));
    struct Case {
        std::string url;
        int64_t frames;  // 0: must fail
        std::string error;
    };
    // The file case expects 0.5 s at 22050 frames per second, which is 11025 frames. The fragments
    // "onnect" and "rotocol" leave out the first letter so that either capitalisation matches.
    const std::vector<Case> cases{
        {server.Url("/tone.wav"), 44100, ""},
        {Engine::WebRequest::FileAddress(file), 11025, ""},
        {server.Url("/page.mp3"), 0, "Cannot decode audio"},
        {Engine::WebRequest::FileAddress(server.Dir() / "gone.mp3"), 0, "Couldn't open file"},
        {"http://127.0.0.1:1/song.mp3", 0, "onnect"},
        {"gopher://127.0.0.1/song.mp3", 0, "rotocol"},
    };
    for (const auto& c : cases) {
        // Each address is tried with both load types, as success and failure must look the same to
        // the caller whichever is chosen.
        for (auto type :
             {Engine::AudioClipLoadType::Streaming, Engine::AudioClipLoadType::DecompressOnLoad}) {
            auto request = Engine::WebRequest::GetAudioClip(c.url, queue, type);
            request->SendWebRequest();
            Pump(queue, *request);
            if (c.frames > 0) {
                EXPECT_EQ(request->error(), "") << c.url;
                // Fatal on purpose: the lines below dereference the clip.
                ASSERT_NE(request->audioClip(), nullptr);
                EXPECT_EQ(request->audioClip()->samples(), c.frames);
                EXPECT_EQ(request->audioClip()->loadType(), type);
                EXPECT_FALSE(request->data().empty());  // the bytes stay readable
            } else {
                EXPECT_EQ(request->audioClip(), nullptr) << c.url;
                EXPECT_NE(request->error().find(c.error), std::string::npos)
                    << c.url << ": " << request->error();
            }
        }
    }
}

// File addresses are absolute and encoded whatever the path given: relative ones (a relative data
// folder) included.
TEST_F(WebRequestTest, FileAddressesOfRelativePathsLoad) {
    const auto file = server.Dir() / "rel dir #2" / "a%b.ogg";
    std::filesystem::create_directories(file.parent_path());
    Engine::WriteAudioFile(file.string(), Engine::AudioFileFormat::Ogg, 1, 22050,
                           TestSupport::Tone(0.5, 440, 22050, 1));
    const auto before = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is changed only while the address
    // is built. Restoring it before the load proves the address no longer depends on it.
    std::filesystem::current_path(server.Dir().Path());
    const std::string address = Engine::WebRequest::FileAddress("rel dir #2/./a%b.ogg");
    std::filesystem::current_path(before);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
    EXPECT_EQ(address.find(' '), std::string::npos) << address;
    auto request = Engine::WebRequest::GetAudioClip(address, queue);
    request->SendWebRequest();
    Pump(queue, *request);
    EXPECT_EQ(request->error(), "");
    ASSERT_NE(request->audioClip(), nullptr);
    // The clip carries the plain file name, with the `%` decoded again.
    EXPECT_EQ(request->audioClip()->name(), "a%b.ogg");
}

// A FIFO (no writer ever comes) or a device fails at once instead of blocking the worker, so the
// request is done and can be released; an answer over the cap fails without keeping it.
TEST_F(WebRequestTest, OnlyRegularFilesWithinTheCapAreRead) {
    const auto fifo = server.Dir() / "song.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto big = server.Dir() / "big.bin";
    // The temporary stream closes at the end of the statement, so all 2000 bytes are on disk
    // before the request reads them. That is twice the cap set below.
    std::ofstream(big) << std::string(2000, 'b');
    struct Case {
        std::filesystem::path file;
        bool audio;
        std::string error;
    };
    for (const Case& c :
         {Case{fifo, true, "not a regular file (a FIFO)"}, Case{fifo, false, "a FIFO"},
          Case{"/dev/zero", false, "not a regular file (a device)"}, Case{big, false, "Answer too large"}}) {
        auto request = c.audio
                           ? Engine::WebRequest::GetAudioClip(Engine::WebRequest::FileAddress(c.file), queue)
                           : Engine::WebRequest::Get(Engine::WebRequest::FileAddress(c.file), queue);
        request->SetMaxBytes(1000);
        request->SendWebRequest();
        Pump(queue, *request);
        EXPECT_NE(request->error().find(c.error), std::string::npos) << c.file << ": " << request->error();
        EXPECT_TRUE(request->data().empty());
    }
    auto remote = Engine::WebRequest::Get(server.Url("/slow"), queue);
    // `/slow` answers with 10000 bytes, double this cap, so the limit is shown to hold for HTTP as
    // well as for files.
    remote->SetMaxBytes(5000);
    remote->SendWebRequest();
    Pump(queue, *remote);
    EXPECT_EQ(remote->error(), "Answer too large");
    EXPECT_TRUE(remote->data().empty());
}

// An audio answer with a download file goes to that file, not to memory; a failed one leaves
// nothing behind (no temporary file either).
TEST_F(WebRequestTest, AudioAnswersStreamToTheDownloadFile) {
    // A folder of its own, so that a listing shows exactly what a request left behind.
    const auto folder = server.Dir() / "cache";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string path;
        bool ok;
    };
    // The failures come at different stages: a complete answer that doesn't decode, an error
    // status, and a connection lost halfway.
    for (const Case& c : {Case{"/tone.wav", true}, Case{"/page.mp3", false}, Case{"/missing", false},
                          Case{"/truncated", false}}) {
        const auto target = folder / "song.mp3";
        auto request = Engine::WebRequest::GetAudioClip(server.Url(c.path), queue);
        request->SetDownloadFile(target);
        request->SendWebRequest();
        Pump(queue, *request);
        EXPECT_EQ(request->error().empty(), c.ok) << c.path << ": " << request->error();
        EXPECT_TRUE(request->data().empty()) << c.path;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename());
        // Compares the whole listing, so a leftover under any name fails the test, not just a
        // leftover `song.mp3`.
        EXPECT_EQ(names, c.ok ? std::vector<std::string>{"song.mp3"} : std::vector<std::string>{}) << c.path;
        if (c.ok) {
            ASSERT_NE(request->audioClip(), nullptr);
            EXPECT_EQ(request->audioClip()->samples(), 44100);
            EXPECT_EQ(std::filesystem::file_size(target),
                      std::filesystem::file_size(server.Dir() / "tone.wav"));
            // The next case must start with an empty folder, or this file would be taken for
            // something a failed request left.
            std::filesystem::remove(target);
        }
    }
}

TEST_F(WebRequestTest, RemoteOnlyRequestsRefuseLocalFiles) {
    const auto file = server.Dir() / "secret.txt";
    std::ofstream(file) << "local";
    // The run without the restriction comes first and shows that the file can be read, so the
    // failure in the second run is down to the flag alone.
    for (bool remoteOnly : {false, true}) {
        auto request = Engine::WebRequest::Get(Engine::WebRequest::FileAddress(file), queue);
        request->SetRemoteOnly(remoteOnly);
        request->SendWebRequest();
        Pump(queue, *request);
        EXPECT_EQ(request->error().empty(), !remoteOnly) << request->error();
        EXPECT_EQ(request->text(), remoteOnly ? "" : "local");
    }
    auto remote = Engine::WebRequest::Get(server.Url("/hello"), queue);
    remote->SetRemoteOnly(true);
    remote->SendWebRequest();
    Pump(queue, *remote);
    EXPECT_EQ(remote->text(), "hello world");
}

// Releasing a request mid-transfer aborts it; nothing of it runs on the main thread afterwards.
TEST_F(WebRequestTest, ReleasingARunningRequestCancelsItsCallbacks) {
    bool called = false;
    {
        auto request = Engine::WebRequest::Get(server.Url("/slow"), queue);
        request->SetCompletedCallback([&](Engine::WebRequest&) { called = true; });
        request->SetProgressCallback([&](float) { called = true; });
        request->SendWebRequest();
        // Long enough for the first chunk, due after 30 ms, and far short of the 300 ms the answer
        // takes, so the release falls in mid-transfer. The queue isn't run meanwhile, so any
        // report already queued is still waiting when the request goes.
        std::this_thread::sleep_for(50ms);
    }
    // Runs the queue for at least another 100 ms. Both reports queued earlier and those of a
    // transfer still going would show up here.
    for (int i = 0; i < 50; ++i) {
        queue.RunQueued();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(called);
}

// A routine waits for a request and resumes in the frame loop once the answer is in.
TEST_F(WebRequestTest, ARoutineWaitsForARequest) {
    TestSupport::HeadlessEngine engine(1.0 / 60);
    std::map<std::string, std::string> seen;
    std::map<std::string, int64_t> resumedAt;
    // The path is taken by value because a coroutine copies its parameters into its frame; a
    // reference would dangle after the first suspension. Captures stay in the lambda object, so
    // `fetch` must outlive the routines.
    auto fetch = [&](std::string path) -> Engine::Routine {
        auto request = Engine::WebRequest::Get(server.Url(path), engine->MainThread());
        request->SendWebRequest();
        co_await request->Wait();
        resumedAt[path] = engine->GetTime().FrameCount();
        co_await request->Wait();  // already done: resumes on the next pass
        seen[path] = request->error().empty() ? request->text() : request->error();
    };
    engine->Routines().Start(fetch("/slow"));
    engine->Routines().Start(fetch("/missing"));
    // The server works in real time, so each step sleeps a little. The loop ends once both answers
    // are in, or after 2000 steps if one never comes.
    for (int i = 0; i < 2000 && seen.size() < 2; ++i) {
        engine.Step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(seen["/slow"], std::string(10000, 'y'));
    EXPECT_EQ(seen["/missing"], "HTTP/1.1 404 Not Found");
    EXPECT_GT(resumedAt["/slow"], resumedAt["/missing"]);  // 300 ms of answer against none
}

}  // namespace
