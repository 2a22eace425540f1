/*
 * Chooses the data folders and turns resource paths into files within them. Loading text goes
 * through loading bytes, which goes through Resolve: the path is checked first, then the folders
 * are tried in order until one has a match. The default folder comes from the executable's
 * location, an environment variable or the build's own paths.
 */
#include "platform/engine/Resources.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

namespace fs = std::filesystem;

Resources::Resources(fs::path root, std::vector<fs::path> overlays) {
    // The root must stay first: Root() returns the front, and Resolve searches in this order.
    roots_.push_back(std::move(root));
    for (auto& overlay : overlays) roots_.push_back(std::move(overlay));
}

namespace {

std::optional<fs::path> AssetsDirFromEnvironment() {
    const char* env = std::getenv("GLOWDASH_ASSETS_DIR");
    // A variable set to nothing counts as unset; otherwise an empty path would become the root.
    if (env == nullptr || *env == '\0') return std::nullopt;
    return fs::path(env);
}

// The folder of the running executable (empty when it cannot be told).
fs::path ExecutableFolder() {
    // The error code form reports a failed read of the link without throwing, and the caller gets
    // an empty path.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Compares the folders on disk, so different spellings or links to one folder match. A missing
    // folder gives false through the error code.
    return !a.empty() && fs::equivalent(a, b, ec);
}

// Where the data would be installed beside the executable: PREFIX/bin/.. /share/glowdash.
fs::path InstalledRoot() {
    const fs::path bin = ExecutableFolder();
    // For an executable in /usr/bin this gives /usr/share/glowdash.
    return bin.empty() ? fs::path() : (bin.parent_path() / "share" / "glowdash").lexically_normal();
}

bool RunsFromTheBuild() {
    return SameFolder(ExecutableFolder(), GLOWDASH_BUILD_DIR);
}

}  // namespace

fs::path Resources::DefaultRoot() {
    const fs::path installed = InstalledRoot();
    if (!installed.empty() && FileSystem::FolderExists(installed)) return installed;
    // Returned without checking that the folder exists; RequireDefaultRoot makes that check.
    if (auto env = AssetsDirFromEnvironment()) return *env;
    if (RunsFromTheBuild()) return GLOWDASH_SOURCE_ASSETS;
    return installed;
}

std::vector<fs::path> Resources::DefaultOverlays() {
    // Compares path text, so the variable naming the source assets in the same spelling brings the
    // overlays too.
    if (DefaultRoot() != fs::path(GLOWDASH_SOURCE_ASSETS)) return {};
    return {fs::path(GLOWDASH_GENERATED_ASSETS)};
}

fs::path Resources::RequireDefaultRoot() {
    const fs::path root = DefaultRoot();
    // The root can be empty when the executable's folder is unknown; the message then shows "?".
    if (root.empty() || !FileSystem::FolderExists(root))
        throw DataNotFound("game data not found in " + (root.empty() ? std::string("?") : root.string()) +
                           "; set GLOWDASH_ASSETS_DIR");
    return root;
}

Resources Resources::Default() {
    return Resources(DefaultRoot(), DefaultOverlays());
}

bool Resources::IsSafePath(std::string_view p) {
    if (p.empty() || p.front() == '/') return false;
    for (char c : p) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
        // refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
    }
    std::size_t start = 0;
    // Using <= lets a trailing slash yield one last empty segment. For "Maps/" the second pass
    // starts at 5, the size, finds nothing and refuses the path.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        std::string_view seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

namespace {

// The resource in one folder: the exact file, else the first file in byte order whose name
// without its extension is the path's last segment.
std::optional<fs::path> ResolveIn(const fs::path& root, std::string_view resourcePath) {
    // Joining an absolute path would discard the root, so the path must have passed IsSafePath
    // first.
    fs::path exact = root / fs::path(std::string(resourcePath));
    if (FileSystem::FileExists(exact)) return exact;
    fs::path folder = exact.parent_path();
    std::string stem = exact.filename().string();
    if (!FileSystem::FolderExists(folder)) return std::nullopt;
    std::vector<fs::path> candidates;
    try {
        for (const fs::path& f : FileSystem::ListFiles(folder, "*")) {
            // Only the last extension is removed: "song01.tar.gz" is found as "song01.tar", not as
            // "song01".
            if (f.stem().string() == stem) candidates.push_back(f);
        }
    } catch (const FileError&) {
        // A folder that cannot be listed counts as having no match, so the search goes on to the
        // next root.
        return std::nullopt;
    }
    if (candidates.empty()) return std::nullopt;
    // Picking the smallest name makes the choice independent of the listing order: "a.ogg" wins
    // over "a.txt".
    return *std::min_element(candidates.begin(), candidates.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename() < b.filename();
    });
}

}  // namespace

std::optional<fs::path> Resources::Resolve(std::string_view resourcePath) const {
    if (!IsSafePath(resourcePath)) {
        Log::Warning("Resource path refused: " + std::string(resourcePath));
        return std::nullopt;
    }
    for (const fs::path& root : roots_) {
        if (auto found = ResolveIn(root, resourcePath)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath) const {
    // The bytes are copied as they are, with no change of encoding or line endings.
    auto bytes = LoadBytes(resourcePath);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view resourcePath) const {
    auto path = Resolve(resourcePath);
    if (!path) return std::nullopt;
    try {
        return FileSystem::ReadBytes(*path);
    } catch (const FileError& e) {
        // A file that was found but cannot be read gives nothing; later folders are not tried in
        // its place.
        Log::Warning(std::string("Resource unreadable: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace Engine
