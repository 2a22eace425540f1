/*
 * Keeps the listing settings in one State per context and turns the server's answer into sorted,
 * optionally paired entries. LoadData needs a folder key set through Configure or InitKey,
 * decrypts it into a folder name and sends the request. The answer then passes through FromAnswer,
 * which parses, builds and sorts the entries; LoadDataWithContentFiles adds the pairing step on
 * top. Failures found before the request reach the callback before LoadData returns, later ones
 * only once the download ends.
 */
#include "content/KelContentTool.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "content/ContentToolDeployment.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "content/KelContentToolUtils.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"

namespace Kelmora::ContentTool {

namespace {

// Changes only the ASCII letters, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass: "%2D" gives 2 * 16 + 13 = 45, which is "-". An escape that is cut
// short or has a non-hex digit stays in the text as it is, and "+" is not turned into a space.
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = Hex(text[i + 1]), low = Hex(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                // Skips the two digits, and the loop's own step passes the percent sign. Decoded
                // text is therefore not decoded again: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The file name of an address's last path segment, decoded back to the key's text.
std::string FileName(std::string_view url) {
    // The query goes first, so that a slash inside it is not taken for the last path separator.
    url = url.substr(0, std::min(url.find('?'), url.size()));
    const std::size_t slash = url.rfind('/');
    // Decoding comes after the split, so an encoded slash stays part of the name.
    return PercentDecode(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// (name without extension, lower-case extension with its dot).
std::pair<std::string, std::string> SplitExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A name whose only dot comes first, such as ".mp3", counts as all name with no extension, so
    // Pair takes it neither as a song nor as a note file. "a.b.MP3" gives "a.b" and ".mp3".
    if (dot == std::string::npos || dot == 0) return {fileName, {}};
    return {fileName.substr(0, dot), Lower(fileName.substr(dot))};
}

int CompareBytes(const std::string& a, const std::string& b) {
    // std::string compares its characters as unsigned bytes, so UTF-8 text sorts by code point.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::string ToString(KelContentResultCode code) {
    switch (code) {
        case KelContentResultCode::Success:
            return "Success";
        case KelContentResultCode::WrongKey:
            return "WrongKey";
        case KelContentResultCode::DownloadFailed:
            return "DownloadFailed";
        case KelContentResultCode::ServerDataEmpty:
            return "ServerDataEmpty";
        case KelContentResultCode::Failed:
            return "Failed";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Failed";
}

int KelContentSortingByName::Compare(const KelInfo& x, const KelInfo& y) {
    if (const int c = CompareBytes(x.songName, y.songName); c != 0) return c;
    return CompareBytes(x.urlSong, y.urlSong);
}

int KelContentSortingByDate::Compare(const KelInfo& x, const KelInfo& y) {
    // The arguments are swapped to put the later text first: "2024-05-02" comes before
    // "2024-05-01". This is also the order in time only while the server writes its dates in one
    // format that sorts as text.
    if (const int c = CompareBytes(y.lastUpdated, x.lastUpdated); c != 0) return c;
    return KelContentSortingByName::Compare(x, y);
}

KelContentTool::State& KelContentTool::Current() {
    return Engine::Context::Current().Services().GetOrCreate<State>();
}

// Leaves serverURl and sortType alone, so a listing base set there still takes precedence over the
// host given here.
void KelContentTool::Configure(const ContentToolDeployment& deployment) {
    State& state = Current();
    state.listingHost = deployment.ListingHost;
    state.linkPrefix = deployment.StorageBase;
    state.password = deployment.Password;
    InitKey(deployment.FolderKey);
}

void KelContentTool::InitKey(const std::string& key) {
    Current().gameKey = key;
}

void KelContentTool::InitSortingType(KelContentSortingType sort) {
    Current().sortType = sort;
}

std::string KelContentTool::PercentEncode(std::string_view text, bool keepSlash) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Without the unsigned cast a byte above 0x7F could be negative, and the shift below would
        // index outside the digit table. The two bytes C3 A9 come out as "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved || (keepSlash && c == '/')) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0F]);
        }
    }
    return out;
}

std::string KelContentTool::ListingBase(const std::string& host) {
    // Trailing slashes are dropped so that the path added below does not start with a double
    // slash.
    std::string base = host;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/api/objects?folder=";
}

std::string KelContentTool::ListingAddress(const std::string& base, const std::string& folder) {
    // The folder is a query value, so its slashes are encoded too: "a/b" becomes "a%2Fb".
    return base + PercentEncode(folder, false);
}

std::string KelContentTool::StorageAddress(const std::string& prefix, const std::string& key) {
    // Here slashes separate path segments and must stay as they are.
    return prefix + PercentEncode(key, true);
}

std::optional<std::vector<ContentToolElement>> KelContentTool::ParseListing(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value. That is not an array, so the
    // next test covers it together with valid JSON of another type.
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_array()) return std::nullopt;
    std::vector<ContentToolElement> elements;
    for (const nlohmann::json& entry : answer) {
        // Counts the elements kept, so skipped entries do not use up the limit. The warning
        // appears only when a further entry follows the last one allowed.
        if (elements.size() >= kMaxListingEntries) {
            Engine::Log::Warning("content listing: only the first " + std::to_string(kMaxListingEntries) +
                                 " entries are read");
            break;
        }
        if (!entry.is_object()) continue;
        const auto key = entry.find("Key");
        // The order of the tests matters: get_ref throws when the value is not a string, so the
        // type is checked before it.
        if (key == entry.end() || !key->is_string() || key->get_ref<const std::string&>().empty()) continue;
        ContentToolElement element;
        element.Key = key->get<std::string>();
        // A missing or non-text date leaves the field empty, which puts the entry last in the
        // order by date.
        if (const auto modified = entry.find("LastModified");
            modified != entry.end() && modified->is_string())
            element.LastModified = modified->get<std::string>();
        elements.push_back(std::move(element));
    }
    return elements;
}

// Parts after the second are ignored: "Night Sky - Ann_v2" splits into "Night Sky ", " Ann" and
// "v2", and gives "Night Sky" and "Ann".
std::pair<std::string, std::string> KelContentTool::SplitName(const std::string& baseName) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : baseName) {
        if (c == '-' || c == '_') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string has no specified content, so it is cleared before the next part
            // is gathered.
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    if (parts.empty()) return {Trim(baseName), {}};
    return {Trim(parts[0]), parts.size() > 1 ? Trim(parts[1]) : std::string()};
}

// The names come from the raw key, while the address gets the encoded one. The key "songs/A
// b-C.mp3" gives the name "A b", the singer "C" and an address ending in "songs/A%20b-C.mp3".
KelInfo KelContentTool::MakeInfo(const std::string& linkPrefix, const ContentToolElement& element) {
    const std::string url = StorageAddress(linkPrefix, element.Key);
    const std::size_t slash = element.Key.rfind('/');
    const std::string file = slash == std::string::npos ? element.Key : element.Key.substr(slash + 1);
    auto [songName, singer] = SplitName(SplitExtension(file).first);
    return KelInfo(std::move(songName), std::move(singer), url, element.LastModified);
}

// Entries equal in every compared field keep the order the server sent them in.
void KelContentTool::Sort(std::vector<KelInfo>& infos, KelContentSortingType sort) {
    if (sort == KelContentSortingType::SortByLastUpdate)
        std::stable_sort(infos.begin(), infos.end(), [](const KelInfo& x, const KelInfo& y) {
            return KelContentSortingByDate::Compare(x, y) < 0;
        });
    else
        std::stable_sort(infos.begin(), infos.end(), [](const KelInfo& x, const KelInfo& y) {
            return KelContentSortingByName::Compare(x, y) < 0;
        });
}

// The result keeps the order of the songs in the input, and that order also decides which note
// file counts as first. A note file is not used up by a match, so several songs can share one.
std::vector<KelInfoWithContent> KelContentTool::Pair(const std::vector<KelInfo>& sorted) {
    struct Named {
        // Points into the input vector, which must not change while the pairs are built.
        const KelInfo* info;
        std::string base;  // lower case
    };
    std::vector<Named> songs, notes;
    for (const KelInfo& info : sorted) {
        auto [base, extension] = SplitExtension(FileName(info.urlSong));
        if (extension == ".mp3")
            songs.push_back({&info, Lower(base)});
        else if (extension == ".bin" || extension == ".encrypted")
            notes.push_back({&info, Lower(base)});
    }
    std::vector<KelInfoWithContent> paired;
    for (const Named& song : songs) {
        if (song.base.empty()) {
            Engine::Log::Warning("Content not exists:" + song.info->urlSong);
            continue;
        }
        // The whole list is searched for an equal name before a containing one is accepted.
        // Otherwise "star" could take "starlight.bin" although "star.bin" comes later.
        auto match =
            std::find_if(notes.begin(), notes.end(), [&](const Named& n) { return n.base == song.base; });
        if (match == notes.end())
            match = std::find_if(notes.begin(), notes.end(),
                                 [&](const Named& n) { return n.base.find(song.base) != std::string::npos; });
        if (match == notes.end()) {
            Engine::Log::Info("Content not exists:" + song.info->urlSong);
            continue;
        }
        const KelInfo& s = *song.info;
        paired.emplace_back(s.songName, s.singer, s.urlSong, match->info->urlSong, s.lastUpdated);
    }
    return paired;
}

KelInfoResult KelContentTool::FromAnswer(std::string_view text, const State& state) {
    KelInfoResult result;
    // Only an answer that is not an array fails here; an empty array is a success with an empty
    // list.
    auto elements = ParseListing(text);
    if (!elements) {
        result.resultCode = KelContentResultCode::ServerDataEmpty;
        result.info = ToString(result.resultCode);
        return result;
    }
    std::vector<KelInfo> infos;
    infos.reserve(elements->size());
    for (const ContentToolElement& element : *elements) infos.push_back(MakeInfo(state.linkPrefix, element));
    Sort(infos, state.sortType);
    result.resultCode = KelContentResultCode::Success;
    result.info = ToString(result.resultCode);
    result.linkData = std::move(infos);
    return result;
}

// The callback is called without a test, so it must not be empty.
void KelContentTool::LoadData(InfoCallback callback) {
    State& state = Current();
    KelInfoResult result;
    std::string base = state.serverURl;
    if (base.empty() || base.find("http") == std::string::npos) {
        if (state.listingHost.empty()) {
            result.resultCode = KelContentResultCode::Failed;
            result.info = ToString(result.resultCode) + ": no content server is configured";
            callback(result);
            return;
        }
        base = ListingBase(state.listingHost);
    }
    // A default-built result already says WrongKey, so this return and the one after decryption
    // pass it on unchanged.
    if (state.gameKey.empty()) {
        callback(result);
        return;
    }
    bool decoded = false;
    // Decrypt calls the lambda before it returns, so the captured local is still alive and already
    // holds the outcome at the test below.
    const std::string folder = KelContentToolEncryption::Decrypt(state.gameKey, state.password,
                                                                 [&decoded](bool ok) { decoded = ok; });
    if (!decoded) {
        callback(result);
        return;
    }
    KelContentToolUtils::Instance().OnDownloadFile(
        ListingAddress(base, folder),
        [callback = std::move(callback)](Engine::WebRequest* request, const std::string& error) {
            // The downloader passes no request once it has given up, and the text then holds the
            // reason.
            if (request == nullptr) {
                KelInfoResult failed;
                failed.resultCode = KelContentResultCode::DownloadFailed;
                failed.info = ToString(failed.resultCode) + ": " + error;
                callback(failed);
                return;
            }
            // The state is read again when the answer arrives, so a sorting type or link prefix
            // changed during the transfer applies to this listing.
            callback(FromAnswer(request->text(), Current()));
        },
        [](float) {}, kListingTimeout, kListingRetries, 0);
}

// Wraps LoadData and copies its code and text. The list stays unset unless the listing succeeded,
// so a caller can tell a failure from a success without pairs.
void KelContentTool::LoadDataWithContentFiles(ContentCallback callback) {
    LoadData([callback = std::move(callback)](const KelInfoResult& listed) {
        KelInfoWithContentResult result;
        result.resultCode = listed.resultCode;
        result.info = listed.info;
        if (listed.resultCode == KelContentResultCode::Success && listed.linkData)
            result.linkData = Pair(*listed.linkData);
        callback(result);
    });
}

}  // namespace Kelmora::ContentTool
