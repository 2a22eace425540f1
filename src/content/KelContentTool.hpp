// The content tool's listing: asks the content server for the files of one content folder, turns
// them into song entries and pairs every song audio file with its encrypted note file.
//
// - The listing address is built fresh for each listing: the listing base (`serverURl`, an
//   address ending in "folder="; when empty or without "http", the deployment host +
//   "/api/objects?folder=") + the percent-encoded folder name. The folder name is the folder key
//   (`gameKey`) decrypted with the tool's password (KelContentToolEncryption); neither value, nor
//   the listing address, is logged.
// - The answer must be a JSON array; entries that are not objects or lack a text `Key` are
//   skipped; at most kMaxListingEntries entries are read. Each entry's address is `linkPrefix` +
//   its key with every path segment percent-encoded.
// - Names: the file name without extension split at "-" and "_" (empty parts dropped): the first
//   part trimmed is `songName` (the whole name when no part is left), the second trimmed `singer`.
// - Orders compare bytes (not the locale), with a tie-break, in a stable sort: by date newest
//   first (`lastUpdated` as text), then by name, then by address; by name ascending, then by
//   address.
// - Pairing: songs are the ".mp3" entries, note files the ".bin" and ".encrypted" ones
//   (extensions in any case). A song's note file is the first note file whose base name equals
//   the song's (letter case aside); failing that, the first whose base name contains it. Songs
//   with an empty base name and songs without a note file ("Content not exists:" + address) are
//   left out.
// - Codes: `Success`; `WrongKey` (no key, or a key that does not decrypt to a folder name);
//   `DownloadFailed` ("DownloadFailed: " + the error, after all attempts); `ServerDataEmpty`
//   (the answer is not a JSON array); `Failed` (no listing host configured).
// Main thread only; the listing runs on KelContentToolUtils.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelmora::ContentTool {

struct ContentToolDeployment;

enum class KelContentResultCode : int32_t {
    Success = 1,
    WrongKey = -1,
    DownloadFailed = -2,
    ServerDataEmpty = -3,
    Failed = -4,
};
std::string ToString(KelContentResultCode code);

enum class KelContentSortingType : int32_t { SortByName = 0, SortByLastUpdate = 1 };

class KelInfo {
public:
    std::string songName;
    std::string singer;
    std::string urlSong;
    std::string lastUpdated;

    KelInfo() = default;
    KelInfo(std::string _songName, std::string _singer, std::string _url, std::string _lastUpdated)
        : songName(std::move(_songName)),
          singer(std::move(_singer)),
          urlSong(std::move(_url)),
          lastUpdated(std::move(_lastUpdated)) {}
};

class KelInfoWithContent : public KelInfo {
public:
    std::string urlContent;

    KelInfoWithContent() = default;
    KelInfoWithContent(std::string _songName, std::string _singer, std::string _url, std::string _urlContent,
                       std::string _lastUpdated)
        : KelInfo(std::move(_songName), std::move(_singer), std::move(_url), std::move(_lastUpdated)),
          urlContent(std::move(_urlContent)) {}
};

struct KelInfoResult {
    KelContentResultCode resultCode = KelContentResultCode::WrongKey;
    std::string info = "WrongKey";
    std::optional<std::vector<KelInfo>> linkData;
};

struct KelInfoWithContentResult {
    KelContentResultCode resultCode = KelContentResultCode::WrongKey;
    std::string info = "WrongKey";
    std::optional<std::vector<KelInfoWithContent>> linkData;
};

struct ContentToolElement {
    std::string Key;
    std::string LastModified;
};

struct ContentToolListElement {
    std::vector<ContentToolElement> list;
};

struct KelContentSortingByName {
    // < 0, 0, > 0 as x sorts before, with, after y.
    static int Compare(const KelInfo& x, const KelInfo& y);
};
struct KelContentSortingByDate {
    static int Compare(const KelInfo& x, const KelInfo& y);
};

class KelContentTool {
public:
    static constexpr std::size_t kMaxListingEntries = 10000;
    static constexpr int32_t kListingTimeout = 30;
    static constexpr int32_t kListingRetries = 3;

    // The listing's state of the current context.
    struct State {
        KelContentSortingType sortType = KelContentSortingType::SortByLastUpdate;
        std::string serverURl;
        std::string gameKey;
        std::string linkPrefix;
        std::string password;
        std::string listingHost;
        bool isEncrypt = true;
    };
    static State& Current();

    // Host, storage, password and folder key from the deployment.
    static void Configure(const ContentToolDeployment& deployment);
    static void InitKey(const std::string& key);
    static void InitSortingType(KelContentSortingType sort);

    using InfoCallback = std::function<void(const KelInfoResult& result)>;
    using ContentCallback = std::function<void(const KelInfoWithContentResult& result)>;
    static void LoadData(InfoCallback callback);
    static void LoadDataWithContentFiles(ContentCallback callback);

    // The pieces of a listing, for the tool and the tests.
    static std::string PercentEncode(std::string_view text, bool keepSlash);
    static std::string ListingBase(const std::string& host);
    static std::string ListingAddress(const std::string& base, const std::string& folder);
    static std::string StorageAddress(const std::string& prefix, const std::string& key);
    // None when the text is not a JSON array.
    static std::optional<std::vector<ContentToolElement>> ParseListing(std::string_view text);
    // (songName, singer) of a file name without its extension.
    static std::pair<std::string, std::string> SplitName(const std::string& baseName);
    static KelInfo MakeInfo(const std::string& linkPrefix, const ContentToolElement& element);
    static void Sort(std::vector<KelInfo>& infos, KelContentSortingType sort);
    static std::vector<KelInfoWithContent> Pair(const std::vector<KelInfo>& sorted);
    // The listing's result for an answer text.
    static KelInfoResult FromAnswer(std::string_view text, const State& state);
};

}  // namespace Kelmora::ContentTool
