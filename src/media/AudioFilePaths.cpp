/*
 * Builds and checks the paths of voice clips under the context's documents folder. Two filters
 * guard names that come from outside: isSafeFileName looks at the text of a single name, while
 * isWithin resolves a whole path on disk and compares it with a folder. Downloads pass through
 * both, a stored recording through the first and a free path through the second. A refusal or a
 * folder that cannot be made gives an empty optional.
 */
#include "media/AudioFilePaths.h"

#include <algorithm>
#include <system_error>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/HexDigest.h"
#include "foundation/HexEscapes.h"
#include "foundation/NSUUID.h"

namespace quelto {
namespace {

// Longer names than this are not names a file system keeps.
constexpr std::size_t kMaxFileNameBytes = 200;

// The last segment of the URL's path, before any query or fragment.
std::string lastPathSegment(const std::string& url) {
    // find gives npos, the largest value, for a missing mark, so min picks the earlier mark or
    // keeps the whole text: "/a/b.amr?x=1#y" is cut to "/a/b.amr".
    std::string rest = url.substr(0, std::min(url.find('?'), url.find('#')));
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        // An address with a host but no path yields an empty string, so the host is not taken for
        // a file name.
        const std::size_t path = rest.find('/', scheme + 3);
        rest = path == std::string::npos ? std::string() : rest.substr(path);
    }
    const std::size_t slash = rest.rfind('/');
    return slash == std::string::npos ? rest : rest.substr(slash + 1);
}

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist yet, as with a clip still to
    // be downloaded.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    // Compared by component, not by character, so "Audio_Download2/a" is outside "Audio_Download".
    // The folder itself does not count as within: something must follow the root.
    const auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end() && pathAt != resolved.end();
}

}  // namespace

std::optional<std::filesystem::path> AudioFilePaths::folder(const char* name) {
    const std::filesystem::path path = AppContext::current().home().documents() / name;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> AudioFilePaths::recordFolder() { return folder(kRecordFolder); }

std::optional<std::filesystem::path> AudioFilePaths::downloadFolder() { return folder(kDownloadFolder); }

std::optional<std::filesystem::path> AudioFilePaths::newRecordPath() {
    const auto records = recordFolder();
    if (!records) {
        return std::nullopt;
    }
    return *records / (NSUUID().UUIDString() + ".wav");
}

bool AudioFilePaths::isSafeFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= kMaxFileNameBytes &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string AudioFilePaths::downloadFileName(const std::string& url) {
    // Decoded before the check, so "%2e%2e" is seen as ".." and "a%2Fb" as "a/b"; both then get
    // the digest name.
    const std::string name = hexEscapesDecoded(lastPathSegment(url), '%');
    return isSafeFileName(name) ? name : sha256Hex(url) + ".amr";
}

std::optional<std::filesystem::path> AudioFilePaths::downloadPath(const std::string& url) {
    const auto downloads = downloadFolder();
    if (!downloads) {
        return std::nullopt;
    }
    const std::filesystem::path path = *downloads / downloadFileName(url);
    // The name is a single segment by now, but a link of that name could still lead out of the
    // folder.
    if (!isWithin(path, *downloads)) {
        return std::nullopt;
    }
    return path;
}

std::filesystem::path AudioFilePaths::wavPathFor(const std::filesystem::path& amr) {
    std::filesystem::path wav = amr;
    // The match is case-sensitive: "a.amr" gives "a.wav", but "a.AMR" gives "a.AMR.wav".
    if (amr.extension() == ".amr") {
        return wav.replace_extension(".wav");
    }
    return wav += ".wav";
}

std::optional<std::filesystem::path> AudioFilePaths::insideMediaFolders(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::filesystem::path documents = AppContext::current().home().documents();
    for (const char* name : {kRecordFolder, kDownloadFolder}) {
        if (isWithin(path, documents / name)) {
            return std::filesystem::path(path);
        }
    }
    return std::nullopt;
}

// Keeps only the file name, so a path stored while the documents folder was elsewhere still maps
// to the current one: "/old/Audio_Record/a.amr" becomes "a.amr" in today's folder, while
// "/old/Audio_Record/b/a.amr" is refused for its second slash. Whether the file exists is not
// checked.
std::optional<std::string> AudioFilePaths::rebaseRecordPath(const std::string& storedPath) {
    const std::string marker = std::string(kRecordFolder) + "/";
    const std::size_t found = storedPath.find(marker);
    if (found == std::string::npos) {
        return std::nullopt;
    }
    const std::string name = storedPath.substr(found + marker.size());
    if (!isSafeFileName(name)) {
        return std::nullopt;
    }
    const auto records = recordFolder();
    if (!records) {
        return std::nullopt;
    }
    return (*records / name).string();
}

}  // namespace quelto
