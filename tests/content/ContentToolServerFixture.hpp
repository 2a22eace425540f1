// A content server over a temporary folder on loopback, with extra handlers that misbehave on
// purpose, and a headless engine whose frames drive the content tool's downloads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "content/ContentServer.hpp"
#include "content/KelContentToolUtils.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

namespace ContentToolTesting {

class ServedFolder {
public:
    TestSupport::TempFolder dir;
    std::atomic<int> stalls{0}, failures{0}, flaky{0}, chunked{0}, trickles{0};
    std::atomic<int64_t> trickleTicks{0};
    std::atomic<bool> stop{false};

    // `nonArrayListing`: the listing answers a JSON object instead of an array.
    explicit ServedFolder(bool nonArrayListing = false) {
        server_ = std::make_unique<Kelmora::ContentTool::ContentServer>(
            Kelmora::ContentTool::ContentServer::Options{dir.Path(), "127.0.0.1", 0,
                                                         [this](const std::string& line) {
                                                             const std::lock_guard lock(mutex_);
                                                             lines_.push_back(line);
                                                         }});
        httplib::Server& http = server_->Http();
        if (nonArrayListing)
            http.Get("/api/objects", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"list": [{"Key": "songs/a.mp3"}]})", "application/json");
            });
        // Sends nothing until the client gives up (or the fixture ends).
        http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            ++stalls;
            res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink&) {
                for (int i = 0; i < 1000 && !stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return false;
            });
        });
        http.Get("/fail", [this](const httplib::Request&, httplib::Response& res) {
            ++failures;
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // 500 twice, then the answer.
        http.Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
            if (++flaky <= 2) {
                res.status = 500;
                return;
            }
            res.set_content("ok", "text/plain");
        });
        // Five chunks of unknown total size, a little apart.
        http.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            ++chunked;
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 5) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return sink.write("x", 1);
            });
        });
        // A byte every 10 ms, never done; each byte of the newest such answer is a tick of
        // `trickleTicks` (a clock that runs only while the latest attempt is being served).
        http.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            const int index = ++trickles;
            res.set_chunked_content_provider("text/plain",
                                             [this, index](std::size_t, httplib::DataSink& sink) {
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                                 if (index == trickles) ++trickleTicks;
                                                 return !stop && sink.write("x", 1);
                                             });
        });
        std::filesystem::create_directories(dir / "songs");
        server_->Start();
    }
    ~ServedFolder() {
        stop = true;
        server_.reset();
    }

    void Write(const std::string& key, const std::string& bytes = "data") {
        const auto file = dir / key;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string Url(const std::string& path) const { return server_->BaseUrl() + path; }
    Kelmora::ContentTool::ContentServer& Server() { return *server_; }
    std::vector<std::string> Lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    int CountLines(const std::string& line) const {
        int n = 0;
        for (const auto& l : Lines()) n += l == line ? 1 : 0;
        return n;
    }

private:
    std::unique_ptr<Kelmora::ContentTool::ContentServer> server_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Steps `engine` until `done` (bounded by the wall clock: a hung download fails the test).
inline bool StepUntil(TestSupport::HeadlessEngine& engine, const std::function<bool()>& done,
                      int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ContentToolTesting
