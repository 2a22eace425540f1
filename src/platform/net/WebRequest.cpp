#include "platform/net/WebRequest.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/engine/DoOnMainThread.hpp"

namespace Engine {

namespace {

constexpr curl_off_t kMaxAnswerBytes = curl_off_t{1} << 30;
constexpr float kProgressStep = 0.01f;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// libcurl's process-wide set-up must run once before the first transfer on any thread.
std::once_flag curlInitOnce;

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string ClipName(const std::string& url) {
    const bool file = url.rfind("file://", 0) == 0;  // a plain path: "?" and "#" are part of names
    const auto end = file ? std::string::npos : url.find_first_of("?#");
    const std::string path = url.substr(0, end);
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "file://" + a local path, as the game builds it, is turned into a valid address: every byte of
// the path but unreserved characters and "/" is percent-encoded (spaces, "#", "%" in file names).
std::string TransferAddress(const std::string& url) {
    constexpr std::string_view kFile = "file://";
    if (url.compare(0, kFile.size(), kFile) != 0) return url;
    std::string out(kFile);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = kFile.size(); i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string StallText(std::chrono::milliseconds stall) {
    const auto ms = stall.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

struct WebRequest::Transfer {
    using Clock = std::chrono::steady_clock;

    std::string url;
    Kind kind;
    AudioClipLoadType loadType;
    std::chrono::milliseconds stall;
    bool remoteOnly = false;
    DoOnMainThread* mainThread;
    std::atomic<bool> abort{false};
    WebRequest* owner = nullptr;  // main thread only; null once the request is gone
    std::thread thread;
    std::weak_ptr<Transfer> weakSelf;

    // Worker side.
    std::vector<uint8_t> buffer;
    std::string statusLine;
    bool stalled = false;
    bool tooLarge = false;
    curl_off_t lastBytes = -1;
    Clock::time_point lastBytesAt = Clock::now();
    float lastProgress = 0.0f;
    Clock::time_point lastProgressAt = Clock::now();

    static void Run(const std::shared_ptr<Transfer>& self);
    void QueueProgress(float value);
};

void WebRequest::Transfer::QueueProgress(float value) {
    const auto now = Clock::now();
    if (value - lastProgress < kProgressStep && now - lastProgressAt < kProgressInterval) return;
    if (value == lastProgress) return;
    lastProgress = value;
    lastProgressAt = now;
    mainThread->QueueOnMainThread([weak = weakSelf, value] {
        const auto t = weak.lock();
        if (t && t->owner != nullptr) t->owner->OnProgress(value);
    });
}

void WebRequest::Transfer::Run(const std::shared_ptr<Transfer>& self) {
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::string error;
    long code = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        error = "Cannot start a web request";
    } else {
        const std::string address = TransferAddress(self->url);
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, self->remoteOnly ? "http,https" : "http,https,file");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "glowdash/" GLOWDASH_VERSION);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, kMaxAnswerBytes);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, self.get());
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
                auto* t = static_cast<Transfer*>(user);
                const size_t n = size * count;
                if (t->abort.load()) return 0;
                if (static_cast<curl_off_t>(t->buffer.size() + n) > kMaxAnswerBytes) {
                    t->tooLarge = true;
                    return 0;
                }
                t->buffer.insert(t->buffer.end(), data, data + n);
                return n;
            });
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, self.get());
        curl_easy_setopt(
            curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
                auto* t = static_cast<Transfer*>(user);
                const std::string line(data, size * count);
                if (line.rfind("HTTP/", 0) == 0) t->statusLine = Trim(line);  // the last one wins (redirects)
                return size * count;
            });
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, self.get());
        curl_easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION,
            +[](void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
                auto* t = static_cast<Transfer*>(user);
                if (t->abort.load()) return 1;
                const auto at = Clock::now();
                if (now != t->lastBytes) {
                    t->lastBytes = now;
                    t->lastBytesAt = at;
                } else if (at - t->lastBytesAt >= t->stall) {
                    t->stalled = true;
                    return 1;
                }
                if (total > 0) {
                    t->QueueProgress(
                        std::clamp(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)),
                                   0.0f, 1.0f));
                }
                return 0;
            });
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(curl);
        if (self->stalled) {
            error = "Request stalled: nothing received for " + StallText(self->stall);
        } else if (self->abort.load()) {
            error = "Request aborted";
        } else if (self->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            error = "Answer too large";
        } else if (result != CURLE_OK) {
            error = errorBuffer[0] != '\0' ? Trim(errorBuffer) : curl_easy_strerror(result);
        } else if (code >= 400) {
            error = !self->statusLine.empty() ? self->statusLine : "HTTP error " + std::to_string(code);
        }
    }

    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(self->buffer));
    AudioClipPtr clip;
    if (error.empty() && self->kind == Kind::AudioClip) {
        try {
            clip = AudioClip::Open(ClipName(self->url), AudioInput::Memory(bytes, self->url), self->loadType);
            if (!clip->LoadAudioData()) throw AudioError(clip->loadError());
        } catch (const AudioError& e) {
            error = e.what();
            clip = nullptr;
        }
    }
    self->mainThread->QueueOnMainThread([self, error, code, bytes, clip] {
        WebRequest* request = self->owner;
        if (request == nullptr) return;
        request->done_ = true;
        request->error_ = error;
        request->responseCode_ = code;
        request->bytes_ = bytes;
        request->clip_ = clip;
        if (error.empty()) request->progress_ = 1.0f;
        auto waiters = std::exchange(request->waiters_, {});
        if (request->onCompleted_) request->onCompleted_(*request);
        for (const auto& waiter : waiters) waiter.Wake();
    });
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url, DoOnMainThread& mainThread) {
    return std::unique_ptr<WebRequest>(
        new WebRequest(std::move(url), mainThread, Kind::Data, AudioClipLoadType::Streaming));
}

std::unique_ptr<WebRequest> WebRequest::GetAudioClip(std::string url, DoOnMainThread& mainThread,
                                                     AudioClipLoadType loadType) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url), mainThread, Kind::AudioClip, loadType));
}

WebRequest::WebRequest(std::string url, DoOnMainThread& mainThread, Kind kind, AudioClipLoadType loadType)
    : url_(std::move(url)), mainThread_(mainThread), kind_(kind), loadType_(loadType) {}

WebRequest::~WebRequest() {
    if (!transfer_) return;
    transfer_->owner = nullptr;
    transfer_->abort = true;
    if (transfer_->thread.joinable()) transfer_->thread.join();
}

void WebRequest::SendWebRequest() {
    if (transfer_) return;
    transfer_ = std::make_shared<Transfer>();
    transfer_->url = url_;
    transfer_->kind = kind_;
    transfer_->loadType = loadType_;
    transfer_->stall = stallTimeout_;
    transfer_->remoteOnly = remoteOnly_;
    transfer_->mainThread = &mainThread_;
    transfer_->owner = this;
    transfer_->weakSelf = transfer_;
    transfer_->thread = std::thread([t = transfer_] { Transfer::Run(t); });
}

void WebRequest::Abort() {
    if (transfer_) transfer_->abort = true;
}

WaitAwaiter WebRequest::Wait() {
    return ExternalWait([this](RoutineWaker waker) {
        if (done_) {
            waker.Wake();
        } else {
            waiters_.push_back(std::move(waker));
        }
    });
}

void WebRequest::OnProgress(float value) {
    if (done_ || value <= progress_) return;
    progress_ = value;
    if (onProgress_) onProgress_(value);
}

}  // namespace Engine
