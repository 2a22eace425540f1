/*
 * Serves a folder tree over HTTP: one route lists a folder's files as JSON, the other returns the
 * bytes of a single file. Keys in a listing have the form the file route expects, so a client can
 * pass them straight back. Request errors are thrown as ContentServerError and turned into a
 * status and a JSON body inside the handlers. Start serves from a thread of its own and Listen
 * from the caller's; both first run Bind, which registers the routes and takes the port.
 */
#include "content/ContentServer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

namespace Kelmora::ContentTool {

namespace {

// 1 GiB, the largest file served; the limit matters because a body is read into memory whole.
constexpr std::uintmax_t kMaxServedBytes = 1ull << 30;

// Segments of a folder name or key; throws 400 for an empty, "." or ".." segment, a backslash or a
// control character.
std::filesystem::path SafeRelative(const std::string& text, const char* what) {
    if (text.empty()) throw ContentServerError(400, std::string("empty ") + what);
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\')
            throw ContentServerError(400, std::string(what) + " with a control character or backslash");
    std::filesystem::path out;
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing slash yields one last empty segment: "a/"
    // gives "a", then "" at start 2, and is refused. A leading slash fails in the same way, which
    // keeps an absolute path from replacing the root when the two are joined.
    while (start <= text.size()) {
        const std::size_t slash = std::min(text.find('/', start), text.size());
        const std::string segment = text.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            throw ContentServerError(400,
                                     std::string(what) + " with an empty, \".\" or \"..\" part: " + text);
        out /= segment;
        start = slash + 1;
    }
    return out;
}

std::string ErrorBody(const std::string& message) {
    return nlohmann::json{{"error", message}}.dump();
}

}  // namespace

// Formats a file time as UTC with milliseconds.
std::string ContentServer::FormatTime(std::filesystem::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // Fills a local struct, unlike gmtime with its shared one, so calls from several threads do
    // not overwrite each other.
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis < 0 ? 0 : millis));
    return text;
}

std::string ContentServer::Listing(const std::filesystem::path& root, const std::string& folder) {
    const std::filesystem::path dir = root / SafeRelative(folder, "folder name");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) throw ContentServerError(404, "no folder named " + folder);
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        // For folder "songs" and a file a/b.mid below it, the key is "songs/a/b.mid".
        // generic_string gives forward slashes, the separator SafeRelative splits on.
        const std::string key = folder + "/" + it->path().lexically_relative(dir).generic_string();
        entries.emplace_back(key, FormatTime(it->last_write_time(ec)));
        // The cap bounds the walk and the size of the answer, and applies before the sort.
        if (entries.size() >= kMaxEntries) break;
    }
    if (ec) throw ContentServerError(500, "cannot list folder " + folder + ": " + ec.message());
    // Directory iteration has no defined order; sorting by key makes listings of the same files
    // comparable.
    std::sort(entries.begin(), entries.end());
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [key, modified] : entries) list.push_back({{"Key", key}, {"LastModified", modified}});
    return list.dump();
}

std::filesystem::path ContentServer::StorageFile(const std::filesystem::path& root, const std::string& key) {
    const std::filesystem::path file = root / SafeRelative(key, "key");
    std::error_code ec;
    // symlink_status does not follow a link in the last path component, so such a link counts as
    // no regular file and answers 404. This matches Listing, which skips links.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
        throw ContentServerError(404, "no file " + key);
    // On failure file_size returns the largest possible value, so a size that cannot be read ends
    // in this error as well.
    if (std::filesystem::file_size(file, ec) > kMaxServedBytes)
        throw ContentServerError(500, "file too large: " + key);
    return file;
}

ContentServer::ContentServer(Options options) : options_(std::move(options)) {}

// Destroying a std::thread that is still joinable ends the program, so the thread must be joined
// here.
ContentServer::~ContentServer() {
    Stop();
}

// Registers the routes and handlers, then checks the folder and binds the port, throwing if either
// fails. The handlers capture their own copy of root.
void ContentServer::Bind() {
    const std::filesystem::path root = options_.root;
    server_.Get("/api/objects", [root](const httplib::Request& req, httplib::Response& res) {
        try {
            if (!req.has_param("folder")) throw ContentServerError(400, "the query needs folder=NAME");
            res.set_content(Listing(root, req.get_param_value("folder")), "application/json");
        } catch (const ContentServerError& e) {
            res.status = e.Status;
            res.set_content(ErrorBody(e.what()), "application/json");
        }
    });
    server_.Get(
        std::string(kStoragePath) + "(.+)", [root](const httplib::Request& req, httplib::Response& res) {
            try {
                const std::filesystem::path file = StorageFile(root, req.matches[1].str());
                std::ifstream in(file, std::ios::binary);
                std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                res.set_content(body, "application/octet-stream");
            } catch (const ContentServerError& e) {
                res.status = e.Status;
                res.set_content(ErrorBody(e.what()), "application/json");
            }
        });
    server_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Fills in a body only where none is set, such as for an unknown path, so messages written
        // by the route handlers stay as they are.
        if (res.body.empty()) res.set_content(ErrorBody("nothing at " + req.path), "application/json");
    });
    if (options_.log)
        server_.set_logger([log = options_.log](const httplib::Request& req, const httplib::Response& res) {
            std::string target = req.path;
            if (!req.params.empty()) {
                target += '?';
                bool first = true;
                for (const auto& [name, value] : req.params) {
                    if (!first) target += '&';
                    first = false;
                    target += name + "=" + value;
                }
            }
            log(req.method + " " + target + " " + std::to_string(res.status));
        });
    // Address reuse after a restart, but no port sharing: a port another server listens on is
    // refused instead of splitting its requests.
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.root, ec))
        throw std::runtime_error("no folder " + options_.root.string() + " to serve");
    // Port 0 lets the system choose a free port, and port_ then holds the real number. A failed
    // bind gives a value of 0 or less in either branch.
    port_ = options_.port == 0 ? server_.bind_to_any_port(options_.host)
                               : (server_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0)
        throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                                 " (address not local or port in use)");
}

// Binds on the calling thread, so a missing folder or a port in use throws here and not in the
// background. The wait below lets the caller send requests as soon as this returns.
void ContentServer::Start() {
    Bind();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running() && thread_.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Blocks the calling thread while serving; Stop has to come from another thread.
void ContentServer::Listen() {
    Bind();
    server_.listen_after_bind();
}

void ContentServer::Stop() {
    // Must come before the join, which waits for listen_after_bind to return. A second call finds
    // no joinable thread and skips the join.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string ContentServer::BaseUrl() const {
    const std::string host =
        options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
    return "http://" + host + ":" + std::to_string(port_);
}

}  // namespace Kelmora::ContentTool
