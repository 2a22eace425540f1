// Web requests: http(s) and file:// addresses fetched by libcurl on a worker thread.
//
// Contract:
// - Create with Get (bytes and text) or GetAudioClip, then SendWebRequest(). The transfer runs on
//   its own thread; its progress and its completion reach the game only through the main-thread
//   queue, so every accessor and callback here is for the main thread and the state seen during a
//   frame does not change under the game's feet.
// - When done: isDone() is true; error() is empty on success, else a one-line text (the transport's
//   reason, "HTTP/1.1 404 Not Found" for an HTTP failure status, the decoder's reason for audio that
//   does not decode, or the stall text). downloadProgress() runs 0 to 1 (0 while the size is
//   unknown), and is 1 once a request has succeeded.
// - A transfer that receives nothing for StallTimeout() (60 s unless set) fails with
//   "Request stalled: nothing received for N s". Redirects are followed among http(s) addresses
//   only: a server cannot redirect a request to a local file; SetRemoteOnly refuses file://
//   altogether, for addresses that came from outside.
// - Answers are capped (`SetMaxBytes`; by default `FileSystem::Limits::Audio` for audio, else
//   `Limits::Default`): a larger one fails with "Answer too large". With `SetDownloadFile`, an audio
//   answer goes to that file instead of memory (a temporary file beside it, flushed and renamed
//   over it once complete; nothing is left there on failure, an answer that does not decode
//   included) and the clip reads from the file.
// - A "file://" address is a file URI: "file://" and the absolute path percent-encoded, as
//   `FileAddress` builds it. Only a regular file within the cap is read: a FIFO or device fails at
//   once ("not a regular file ..."), it never blocks the transfer.
// - A routine waits for a request with `co_await request->Wait()`.
// - Destroying the request ("releasing" it) aborts a running transfer and waits for its thread;
//   nothing it queued for the main thread runs after that.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/Routine.hpp"

namespace Engine {

class DoOnMainThread;

class WebRequest {
public:
    enum class Kind { Data, AudioClip };

    static std::unique_ptr<WebRequest> Get(std::string url, DoOnMainThread& mainThread);
    // "file://" + the absolute, normalised path, every byte but unreserved characters and "/"
    // percent-encoded (a relative path is made absolute from the working folder).
    static std::string FileAddress(const std::filesystem::path& path);
    // The answer becomes a clip over the received bytes (streamed unless told otherwise).
    static std::unique_ptr<WebRequest> GetAudioClip(
        std::string url, DoOnMainThread& mainThread,
        AudioClipLoadType loadType = AudioClipLoadType::Streaming);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    void SetStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
    // Refuses file:// (and anything but http and https) for an address that came from outside,
    // e.g. a download address in a fetched catalogue.
    void SetRemoteOnly(bool remoteOnly) { remoteOnly_ = remoteOnly; }
    std::chrono::milliseconds StallTimeout() const { return stallTimeout_; }
    void SetMaxBytes(uint64_t maxBytes) { maxBytes_ = maxBytes; }
    // Audio requests only, before SendWebRequest.
    void SetDownloadFile(std::filesystem::path file) { downloadFile_ = std::move(file); }
    // Called on the main thread with each new progress value while the transfer runs.
    void SetProgressCallback(std::function<void(float)> callback) { onProgress_ = std::move(callback); }
    void SetCompletedCallback(std::function<void(WebRequest&)> callback) {
        onCompleted_ = std::move(callback);
    }

    // Starts the transfer (once; later calls do nothing).
    void SendWebRequest();
    void Abort();

    bool isDone() const { return done_; }
    float downloadProgress() const { return progress_; }
    const std::string& error() const { return error_; }
    long responseCode() const { return responseCode_; }
    const std::vector<uint8_t>& data() const { return *bytes_; }
    std::string text() const { return {bytes_->begin(), bytes_->end()}; }
    // The clip of a GetAudioClip request that succeeded; null otherwise.
    const AudioClipPtr& audioClip() const { return clip_; }

    // For routines: `co_await request.Wait();` resumes once the request is done (at once, on the
    // next routine pass, if it already is). The request must outlive the wait.
    WaitAwaiter Wait();

private:
    struct Transfer;
    WebRequest(std::string url, DoOnMainThread& mainThread, Kind kind, AudioClipLoadType loadType);
    void OnProgress(float value);

    std::string url_;
    DoOnMainThread& mainThread_;
    Kind kind_;
    AudioClipLoadType loadType_;
    std::chrono::milliseconds stallTimeout_{std::chrono::seconds(60)};
    bool remoteOnly_ = false;
    uint64_t maxBytes_;
    std::filesystem::path downloadFile_;
    std::function<void(float)> onProgress_;
    std::function<void(WebRequest&)> onCompleted_;

    bool done_ = false;
    float progress_ = 0.0f;
    std::string error_;
    long responseCode_ = 0;
    SharedBytes bytes_ = std::make_shared<const std::vector<uint8_t>>();
    AudioClipPtr clip_;
    std::vector<RoutineWaker> waiters_;

    std::shared_ptr<Transfer> transfer_;
};

}  // namespace Engine
