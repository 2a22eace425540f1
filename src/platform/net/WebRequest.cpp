/*
 * Fetches a web or file address with libcurl on a worker thread and hands the result over on the
 * main thread. `SendWebRequest` copies the settings into a shared `Transfer` and starts `Run`,
 * which lets `Perform` do the transfer, moves a download into place, opens the audio clip and
 * queues the completion. Progress and completion reach the request only through functions queued
 * on the main thread, and these check `owner` first. The destructor clears `owner`, raises `abort`
 * and joins the worker, so it blocks until the worker has ended.
 */
#include "platform/net/WebRequest.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/engine/FileSystem.hpp"

namespace Engine {

namespace {

// Progress is passed on when it has grown by this step or when the interval has gone by, whichever
// comes first, so that a fast transfer does not flood the main thread's queue.
constexpr float kProgressStep = 0.01f;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// libcurl's process-wide set-up must run once before the first transfer on any thread.
std::once_flag curlInitOnce;

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

constexpr std::string_view kFileScheme = "file://";

bool IsFileAddress(const std::string& url) {
    return url.compare(0, kFileScheme.size(), kFileScheme) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass, so a decoded percent sign is not read again: "%2541" gives "%41". A percent
// sign without two hex digits after it is kept as it stands, as in "100%".
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The local path of a file address ("file://" + an optional "localhost" + the encoded path).
std::string LocalPath(const std::string& url) {
    std::string_view rest = std::string_view(url).substr(kFileScheme.size());
    // Removes the 9 letters of "localhost" but leaves the slash, so "localhost/tmp/a" becomes the
    // absolute path "/tmp/a".
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    // Query and fragment are cut off before decoding, so an encoded "%3F" or "%23" in a file name
    // survives as part of the name.
    return PercentDecoded(rest.substr(0, rest.find_first_of("?#")));
}

// The last path segment without query or fragment: "/music/song.ogg?x=1" gives "song.ogg". Only
// file addresses are percent-decoded.
std::string ClipName(const std::string& url) {
    const std::string path = IsFileAddress(url) ? LocalPath(url) : url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::atomic<uint64_t> downloadCounter{0};

// 15000 ms reads "15 s", while 1500 ms stays "1500 ms" because whole seconds would lose the rest.
std::string StallText(std::chrono::milliseconds stall) {
    const auto ms = stall.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

// The state of one transfer, shared by the request, the worker and the queued completion, so it
// outlives whichever ends first. Once the thread runs, the settings are only read, `owner` belongs
// to the main thread, and the worker-side fields belong to the worker; only `abort` is written by
// one thread and read by the other, hence atomic.
struct WebRequest::Transfer {
    using Clock = std::chrono::steady_clock;

    std::string url;
    Kind kind;
    AudioClipLoadType loadType;
    std::chrono::milliseconds stall;
    bool remoteOnly = false;
    curl_off_t maxBytes = 0;
    std::filesystem::path downloadFile;
    DoOnMainThread* mainThread;
    std::atomic<bool> abort{false};
    WebRequest* owner = nullptr;  // main thread only; null once the request is gone
    std::thread thread;
    // Lets queued progress refer to the transfer without keeping it alive.
    std::weak_ptr<Transfer> weakSelf;

    // Worker side.
    std::vector<uint8_t> buffer;
    int downloadFd = -1;  // the temporary file of a download to a file
    curl_off_t received = 0;
    int writeError = 0;  // errno of a failed write to the download file
    std::string statusLine;
    long responseCode = 0;
    bool stalled = false;
    bool tooLarge = false;
    // No real byte count is -1, so the first progress callback counts as a change and starts the
    // stall clock.
    curl_off_t lastBytes = -1;
    Clock::time_point lastBytesAt = Clock::now();
    float lastProgress = 0.0f;
    Clock::time_point lastProgressAt = Clock::now();

    static void Run(const std::shared_ptr<Transfer>& self);
    std::string Perform();
    size_t Receive(const char* data, size_t n);
    void QueueProgress(float value);
};

// With 0.500 sent last, 0.505 after 20 ms is dropped, 0.512 is sent at once, and 0.505 is sent
// once 100 ms have passed. An unchanged value is not sent however long it has been.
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

// Takes one block from curl and either appends it to the buffer or writes it to the download file.
// Returning a count other than `n` makes curl end the transfer with a write error; the flag or
// errno set before that tells `Perform` the actual reason.
size_t WebRequest::Transfer::Receive(const char* data, size_t n) {
    if (abort.load()) return 0;
    // Checked before the block is stored, so exactly `maxBytes` is still accepted and nothing
    // beyond it is kept.
    if (received + static_cast<curl_off_t>(n) > maxBytes) {
        tooLarge = true;
        return 0;
    }
    received += static_cast<curl_off_t>(n);
    if (downloadFd < 0) {
        buffer.insert(buffer.end(), data, data + n);
        return n;
    }
    // `write` may take only part of the block or be interrupted by a signal, so it is repeated
    // from where it stopped until all `n` bytes are out.
    for (size_t done = 0; done < n;) {
        const ssize_t w = ::write(downloadFd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            writeError = w < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    return n;
}

// Runs the transfer on the worker; the error text, empty on success.
std::string WebRequest::Transfer::Perform() {
    if (IsFileAddress(url) && !remoteOnly) {
        // Checked before the transfer: opening a FIFO would block the worker (and the request's
        // release) for good, and a device never ends.
        try {
            FileSystem::CheckReadable(LocalPath(url), static_cast<uint64_t>(maxBytes));
        } catch (const FileTooLarge&) {
            return "Answer too large";
        } catch (const FileNotFound&) {
            // curl's own text follows.
        } catch (const FileError& e) {
            return e.what();
        }
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return "Cannot start a web request";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, remoteOnly ? "http,https" : "http,https,file");
    // Narrower than the line above: a redirect from a web server cannot lead to a local file, even
    // when file addresses are allowed.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps curl from using signals for its timeouts, which does not work with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "glowdash/" GLOWDASH_VERSION);
    // Lets curl refuse an answer whose announced size is over the limit; `Receive` counts the
    // bytes for answers that announce none or grow when decompressed.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, maxBytes);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // `curl_easy_setopt` is variadic and cannot convert a lambda by itself, so the unary plus
    // turns it into a plain function pointer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
            return static_cast<Transfer*>(user)->Receive(data, size * count);
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
            auto* t = static_cast<Transfer*>(user);
            const std::string line(data, size * count);
            if (line.rfind("HTTP/", 0) == 0) t->statusLine = Trim(line);  // the last one wins (redirects)
            return size * count;
        });
    // curl leaves the progress callback uncalled by default, and both aborting and stall detection
    // depend on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION,
        +[](void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
            auto* t = static_cast<Transfer*>(user);
            if (t->abort.load()) return 1;
            const auto at = Clock::now();
            // The stall clock restarts whenever the byte count changes, so a slow transfer that
            // keeps moving is never cut off. Time spent connecting counts too, as the count stays
            // 0 meanwhile. Returning nonzero makes curl stop.
            if (now != t->lastBytes) {
                t->lastBytes = now;
                t->lastBytesAt = at;
            } else if (at - t->lastBytesAt >= t->stall) {
                t->stalled = true;
                return 1;
            }
            // The total is 0 while the length is unknown; no progress is reported then, which also
            // avoids a division by zero.
            if (total > 0) {
                t->QueueProgress(std::clamp(
                    static_cast<float>(static_cast<double>(now) / static_cast<double>(total)), 0.0f, 1.0f));
            }
            return 0;
        });
    const CURLcode result = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    responseCode = code;
    // The transfer's own reasons come before curl's text, because curl reports a stop from a
    // callback only as a generic abort or write error.
    if (stalled) return "Request stalled: nothing received for " + StallText(stall);
    if (abort.load()) return "Request aborted";
    if (tooLarge || result == CURLE_FILESIZE_EXCEEDED) return "Answer too large";
    if (writeError != 0) return "Cannot write " + downloadFile.string() + ": " + std::strerror(writeError);
    if (result != CURLE_OK) return errorBuffer[0] != '\0' ? Trim(errorBuffer) : curl_easy_strerror(result);
    // curl counts an answer such as 404 as a success, so the status is checked separately. File
    // addresses leave the code at 0 and pass.
    if (code >= 400) return !statusLine.empty() ? statusLine : "HTTP error " + std::to_string(code);
    return {};
}

void WebRequest::Transfer::Run(const std::shared_ptr<Transfer>& self) {
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Only audio clips are downloaded to a file; for plain data the path is ignored and the bytes
    // stay in memory.
    const bool toFile = !self->downloadFile.empty() && self->kind == Kind::AudioClip;
    std::filesystem::path temporary;
    std::string error;
    if (toFile) {
        std::filesystem::path folder = self->downloadFile.parent_path();
        // The temporary file lies in the target's own folder so that the rename stays on one file
        // system. Process id and counter keep simultaneous downloads apart, and O_EXCL refuses a
        // name that already exists.
        temporary =
            folder / ("." + self->downloadFile.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                      "-d" + std::to_string(downloadCounter.fetch_add(1)));
        self->downloadFd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (self->downloadFd < 0) error = "Cannot create " + temporary.string() + ": " + std::strerror(errno);
    }
    if (error.empty()) error = self->Perform();
    if (toFile && self->downloadFd >= 0) {
        // Complete and on disk before it takes the cache file's name.
        if (error.empty() && ::fsync(self->downloadFd) != 0)
            error = "Cannot write " + temporary.string() + ": " + std::strerror(errno);
        ::close(self->downloadFd);
        self->downloadFd = -1;
        if (error.empty()) {
            try {
                const std::filesystem::path target = FileSystem::ReplaceableTarget(self->downloadFile);
                if (::rename(temporary.c_str(), target.c_str()) != 0)
                    error = "Cannot write " + target.string() + ": " + std::strerror(errno);
            } catch (const FileError& e) {
                error = e.what();
            }
        }
        // Reached for every failure after the file was created, so no partial download is left
        // under the temporary name.
        if (!error.empty()) ::unlink(temporary.c_str());
    }

    // The bytes become a shared constant block that the in-memory clip input and the request can
    // both refer to. It is empty for a download to a file.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(self->buffer));
    AudioClipPtr clip;
    if (error.empty() && self->kind == Kind::AudioClip) {
        try {
            clip = AudioClip::Open(
                ClipName(self->url),
                toFile ? AudioInput::File(self->downloadFile.string()) : AudioInput::Memory(bytes, self->url),
                self->loadType);
            // A failed load is thrown as the same error type that opening throws, so both end in
            // the handler below. This work happens on the worker, before the main thread is told
            // anything.
            if (!clip->LoadAudioData()) throw AudioError(clip->loadError());
        } catch (const AudioError& e) {
            error = e.what();
            clip = nullptr;
            // What does not decode is not kept as the cache file.
            if (toFile) ::unlink(self->downloadFile.c_str());
        }
    }
    const long code = self->responseCode;
    // The request's result fields are written only here, on the main thread, so they need no lock.
    // Capturing `self` keeps the transfer alive until this has run.
    self->mainThread->QueueOnMainThread([self, error, code, bytes, clip] {
        WebRequest* request = self->owner;
        if (request == nullptr) return;
        request->done_ = true;
        request->error_ = error;
        request->responseCode_ = code;
        request->bytes_ = bytes;
        request->clip_ = clip;
        if (error.empty()) request->progress_ = 1.0f;
        // The waiters are moved out before the callback runs, so the loop below works on a local
        // list and does not touch the request again.
        auto waiters = std::exchange(request->waiters_, {});
        if (request->onCompleted_) request->onCompleted_(*request);
        for (const auto& waiter : waiters) waiter.Wake();
    });
}

// Builds the file address that `LocalPath` can turn back into the path. Every byte outside the
// unreserved set and the slash is encoded: a space (0x20) becomes "%20" from its high digit 2 and
// low digit 0.
std::string WebRequest::FileAddress(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
    std::string out(kFileScheme);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : full.lexically_normal().string()) {
        const auto c = static_cast<unsigned char>(ch);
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

std::unique_ptr<WebRequest> WebRequest::Get(std::string url, DoOnMainThread& mainThread) {
    return std::unique_ptr<WebRequest>(
        new WebRequest(std::move(url), mainThread, Kind::Data, AudioClipLoadType::Streaming));
}

std::unique_ptr<WebRequest> WebRequest::GetAudioClip(std::string url, DoOnMainThread& mainThread,
                                                     AudioClipLoadType loadType) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url), mainThread, Kind::AudioClip, loadType));
}

WebRequest::WebRequest(std::string url, DoOnMainThread& mainThread, Kind kind, AudioClipLoadType loadType)
    : url_(std::move(url)),
      mainThread_(mainThread),
      kind_(kind),
      loadType_(loadType),
      maxBytes_(kind == Kind::AudioClip ? FileSystem::Limits::Audio : FileSystem::Limits::Default) {}

// Must run on the main thread, as `owner` is not guarded. Completions still queued find it null
// and do nothing; the join ensures that the worker no longer uses `mainThread_` after this.
WebRequest::~WebRequest() {
    if (!transfer_) return;
    transfer_->owner = nullptr;
    transfer_->abort = true;
    if (transfer_->thread.joinable()) transfer_->thread.join();
}

// A request is sent once; further calls do nothing. All settings, `owner` and `weakSelf` must be
// set before the thread starts, because the worker reads the transfer without a lock.
void WebRequest::SendWebRequest() {
    if (transfer_) return;
    transfer_ = std::make_shared<Transfer>();
    transfer_->url = url_;
    transfer_->kind = kind_;
    transfer_->loadType = loadType_;
    transfer_->stall = stallTimeout_;
    transfer_->remoteOnly = remoteOnly_;
    transfer_->maxBytes = static_cast<curl_off_t>(maxBytes_);
    transfer_->downloadFile = downloadFile_;
    transfer_->mainThread = &mainThread_;
    transfer_->owner = this;
    transfer_->weakSelf = transfer_;
    transfer_->thread = std::thread([t = transfer_] { Transfer::Run(t); });
}

// Only raises the flag, which the worker notices in its curl callbacks. The request still
// completes, with "Request aborted" as its error; once the transfer itself is over, the flag has
// no effect.
void WebRequest::Abort() {
    if (transfer_) transfer_->abort = true;
}

// Wakes at once when the request is already done; otherwise the waker is kept until the
// completion, which comes after failures too.
WaitAwaiter WebRequest::Wait() {
    return ExternalWait([this](RoutineWaker waker) {
        if (done_) {
            waker.Wake();
        } else {
            waiters_.push_back(std::move(waker));
        }
    });
}

// Progress never goes backwards: after a redirect curl may count from zero again, and those lower
// values are dropped.
void WebRequest::OnProgress(float value) {
    if (done_ || value <= progress_) return;
    progress_ = value;
    if (onProgress_) onProgress_(value);
}

}  // namespace Engine
