// An HTTP server on 127.0.0.1 that answers one path with a fixed body and counts the requests.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace TestSupport {

class LoopbackServer {
public:
    LoopbackServer(std::string path, std::string body) : path_(std::move(path)), body_(std::move(body)) {
        // The handler runs on the server's threads and uses this object's members, so the object
        // has to stay in place while the server runs.
        server_.Get(path_, [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(body_, "application/octet-stream");
        });
        // The system picks a free port, so servers in parallel test runs do not collide. It is
        // known before the thread starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // Stopping first ends the blocking listen call, so the join can return.
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }

    // Atomic, as the server's threads write it while the test reads it.
    std::atomic<int> hits{0};

private:
    std::string path_;
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace TestSupport
