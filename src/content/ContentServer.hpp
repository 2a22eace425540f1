// A content server for authors: serves a folder the way the content tool's server does.
//
// - `GET /api/objects?folder=NAME`: the JSON array of {"Key", "LastModified"} of the regular
//   files under ROOT/NAME (recursively, sorted by key, at most kMaxEntries): `Key` is NAME + "/" +
//   the file's path below it, `LastModified` its modification time in UTC as
//   "YYYY-MM-DDTHH:MM:SS.000Z" (so text order is time order). No `folder` answers 400, a folder
//   name with an empty, "." or ".." segment, a backslash or a control character 400, a missing
//   folder 404; each with a JSON object {"error": text}.
// - `GET /storage/KEY`: the file ROOT/KEY (the same segment rules; 404 when it is no regular file
//   under ROOT). `StorageBase()` is the address the content tool's keys are appended to.
// - Listens on `host` (loopback unless told otherwise), port 0 = any free one; every request is
//   logged through `log` as one line: method, path with query, status.
// - Handlers registered on `Http()` before `Start`/`Listen` take precedence over these routes
//   (tests use that for answers the folder does not give).
#pragma once

#include <httplib.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace Kelmora::ContentTool {

class ContentServerError : public std::runtime_error {
public:
    ContentServerError(int status, const std::string& message)
        : std::runtime_error(message), Status(status) {}
    int Status;
};

class ContentServer {
public:
    static constexpr std::size_t kMaxEntries = 10000;
    static constexpr const char* kStoragePath = "/storage/";

    struct Options {
        std::filesystem::path root;
        std::string host = "127.0.0.1";
        int port = 0;
        std::function<void(const std::string& line)> log;
    };

    explicit ContentServer(Options options);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    httplib::Server& Http() { return server_; }

    // Binds and serves on a thread of its own; throws std::runtime_error when it cannot listen.
    void Start();
    // Binds and serves on this thread until Stop (from another thread or a signal).
    void Listen();
    void Stop();

    int Port() const { return port_; }
    std::string BaseUrl() const;
    std::string StorageBase() const { return BaseUrl() + kStoragePath; }

    // The listing's JSON text for `folder`; throws ContentServerError.
    static std::string Listing(const std::filesystem::path& root, const std::string& folder);
    // The file of a storage key under `root`; throws ContentServerError.
    static std::filesystem::path StorageFile(const std::filesystem::path& root, const std::string& key);
    // UTC modification time as listed.
    static std::string FormatTime(std::filesystem::file_time_type time);

private:
    void Bind();

    Options options_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace Kelmora::ContentTool
