/*
 * Reads facts about the app and the desktop system from system files, the host name and the
 * network interfaces, and turns them into plain text. Small helpers trim and unquote raw input and
 * report failure as empty text, which lets the SystemDevice methods chain one source after
 * another. The two parsers at the end work on text passed to them and touch no system state, so
 * they can be used apart from the device. The advertising id is the exception to direct answers:
 * it is delivered through the main-thread queue.
 */
#include "platform/sdk/DeviceInfo.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/sdk/AdNetworkSdk.hpp"
#include "platform/sdk/Localization.hpp"

namespace Engine::Sdk {
namespace {

// Narrows a half-open range from both ends, so text of nothing but spaces ends with begin equal to
// end and gives an empty string. The casts matter because isspace is undefined for negative char
// values.
std::string Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// The first line of a small system file, trimmed; empty when it cannot be read.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    // A line over 256 characters is dropped whole, not cut.
    if (!in || !std::getline(in, line) || line.size() > 256) return {};
    return Trim(line);
}

std::string HostName() {
    // The buffer starts zeroed and its last byte is withheld from gethostname, so the name stays
    // terminated even if it was cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return Trim(name);
}

// Strips one matching pair of quotes. Single-quoted text is taken literally, while double-quoted
// text has its backslashes resolved. Unquoted or mismatched text comes back unchanged.
std::string Unquote(std::string_view value) {
    value = std::string_view(value.data(), value.size());
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            // Skips the backslash and keeps the next character, so "a\"b" gives a"b. The bound
            // keeps the skip from landing on the closing quote; a backslash right before it is
            // kept as text.
            if (value[i] == '\\' && i + 2 < value.size()) ++i;
            out += value[i];
        }
        return out;
    }
    return std::string(value);
}

}  // namespace

AppInfo AppInfo::Game() {
    return {"com.quenlo.glowdash", GLOWDASH_VERSION, "Glow Dash"};
}

SystemDevice::SystemDevice(IAdNetworkSdk& adNetwork, DoOnMainThread& mainThread)
    : adNetwork_(adNetwork), mainThread_(mainThread) {}

// The id is read when the queued action runs, not when the request is made. The action holds this,
// so the device and the ad network must still exist by then.
void SystemDevice::RequestAdvertisingIdentifier(AdvertisingIdAnswer answer) {
    mainThread_.QueueOnMainThread(
        [this, answer = std::move(answer)] { answer(adNetwork_.GetAdvertiserId()); });
}

std::string SystemDevice::DeviceModel() {
    const std::string vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
    const std::string product = FirstLine("/sys/class/dmi/id/product_name");
    // Joins the two with a space only when both exist, so a lone vendor or product carries no
    // stray blank.
    std::string model = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
    return model.empty() ? HostName() : model;
}

std::string SystemDevice::DeviceName() {
    // This and DeviceModel fall back on each other's source without looping, because DeviceModel
    // calls HostName directly. The result is empty only if both sources are.
    const std::string host = HostName();
    return host.empty() ? DeviceModel() : host;
}

std::string SystemDevice::OperatingSystem() {
    std::ifstream in("/etc/os-release");
    std::string text;
    // The 64 KiB limit is tested before each line is read, so the last line may run past it. A
    // file that cannot be opened leaves the text empty and leads to the "Linux" fallback.
    std::string line;
    while (text.size() < std::size_t{64} * 1024 && std::getline(in, line)) text += line + "\n";
    const std::string description = OsReleaseDescription(text);
    return description.empty() ? "Linux" : description;
}

std::string SystemDevice::SystemLanguage() {
    return EngineLanguageName(Localization::SystemLocale());
}

std::vector<std::string> SystemDevice::LocalIPv4Addresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs lists one entry per address, and an entry may have no address at all, so the
        // null test must come before the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
            addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

// Collects all KEY=value lines first and chooses afterwards, so their order in the file does not
// matter. When a key repeats, the last line wins.
std::string OsReleaseDescription(std::string_view osRelease) {
    std::map<std::string, std::string, std::less<>> values;
    std::size_t pos = 0;
    while (pos < osRelease.size()) {
        std::size_t end = osRelease.find('\n', pos);
        if (end == std::string_view::npos) end = osRelease.size();
        const std::string line = Trim(osRelease.substr(pos, end - pos));
        // On a last line without a newline this moves one past the size, which ends the loop.
        pos = end + 1;
        const std::size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        values[line.substr(0, equals)] = Unquote(std::string_view(line).substr(equals + 1));
    }
    if (auto it = values.find("PRETTY_NAME"); it != values.end() && !it->second.empty()) return it->second;
    std::string text;
    if (auto it = values.find("NAME"); it != values.end()) text = it->second;
    // NAME=Debian with VERSION="12 (bookworm)" gives "Debian 12 (bookworm)"; the space is left out
    // when there is no name.
    if (auto it = values.find("VERSION"); it != values.end() && !it->second.empty())
        text += (text.empty() ? "" : " ") + it->second;
    return text;
}

std::string EngineLanguageName(std::string_view locale) {
    static const std::map<std::string, std::string, std::less<>> kNames = {
        {"af", "Afrikaans"},     {"ar", "Arabic"},        {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},     {"de", "German"},
        {"el", "Greek"},         {"en", "English"},       {"es", "Spanish"},    {"et", "Estonian"},
        {"eu", "Basque"},        {"fi", "Finnish"},       {"fo", "Faroese"},    {"fr", "French"},
        {"he", "Hebrew"},        {"hu", "Hungarian"},     {"id", "Indonesian"}, {"is", "Icelandic"},
        {"it", "Italian"},       {"ja", "Japanese"},      {"ko", "Korean"},     {"lt", "Lithuanian"},
        {"lv", "Latvian"},       {"nb", "Norwegian"},     {"nl", "Dutch"},      {"nn", "Norwegian"},
        {"no", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"}, {"ro", "Romanian"},
        {"ru", "Russian"},       {"sh", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
        {"sr", "SerboCroatian"}, {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},
        {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"zh", "Chinese"},
    };
    std::string code;
    for (const char c : locale) {
        // Only the part before the first separator counts, lower-cased: "pt-BR" is looked up as
        // "pt". The "C.UTF-8" locale becomes "c", which is not in the table, and gives "Unknown".
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto it = kNames.find(code);
    return it != kNames.end() ? it->second : "Unknown";
}

}  // namespace Engine::Sdk
