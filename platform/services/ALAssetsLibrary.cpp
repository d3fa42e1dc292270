/*
 * Serves a folder of pictures as an album whose entries are known by address. Each access first
 * puts the question to photos_ on the caller's thread, then carries the answer into a block on
 * another queue: the main queue for groups, the library's serial queue for lookups and writes.
 * Addresses are built in one place and incoming ones are rebuilt in that same form, so a lookup is
 * a plain comparison with the addresses of the files in the folder. The caller's text is never
 * joined to a path.
 */
#include "services/ALAssetsLibrary.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "foundation/NSUUID.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr std::string_view kURLPrefix = "assets-library://asset/asset.";

// Besides keeping out path separators and dots, this bars "&" and "=", so a part can be placed in
// an address and read back unchanged. The character is taken as unsigned because std::isalnum is
// undefined for negative values.
bool isNamePart(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The value of `key` in a query of plain "key=value" pairs.
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        // With no "&" left, find gives npos, and the minimum turns that into the end of the query,
        // so the last pair is handled like the others.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // The length test comes first so that reading the character after the key stays in range.
        // That character must be "=", so looking for "id" passes over "idx=1" and takes "abc" from
        // "id=abc".
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') {
            return std::string(pair.substr(key.size() + 1));
        }
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return std::nullopt;
}

std::string addressOf(const std::string& stem, const std::string& ext) {
    return std::string(kURLPrefix) + ext + "?id=" + stem + "&ext=" + ext;
}

// The address in the form the library gives, for an address that names a picture's name and
// extension with plain name parts.
std::optional<std::string> normalisedAddress(std::string_view url) {
    if (!url.starts_with(kURLPrefix)) {
        return std::nullopt;
    }
    const std::size_t mark = url.find('?');
    if (mark == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view query = url.substr(mark + 1);
    std::optional<std::string> id = queryValue(query, "id");
    std::optional<std::string> ext = queryValue(query, "ext");
    if (!id || !ext || !isNamePart(*id) || !isNamePart(*ext)) {
        return std::nullopt;
    }
    // Rebuilding the address drops extra query pairs and whatever stood between the prefix and the
    // "?", and raises the extension to upper case. The id keeps its case, so "img_1" and "IMG_1"
    // remain different pictures.
    return addressOf(*id, upperCase(*ext));
}

}  // namespace

ALAssetsLibrary::ALAssetsLibrary() : queue_(DispatchQueue::createSerial("com.quelto.AssetsLibrary")) {}

// The queue goes first, so no lookup runs while the library is taken down.
ALAssetsLibrary::~ALAssetsLibrary() { queue_.reset(); }

ALAssetsLibrary& ALAssetsLibrary::defaultAssetsLibrary() { return AppContext::current().shared<ALAssetsLibrary>(); }

ALAuthorizationStatus ALAssetsLibrary::authorizationStatus() { return defaultAssetsLibrary().photos_.status(); }

void ALAssetsLibrary::enumerateGroups(GroupBlock usingBlock, std::function<void()> failureBlock) {
    const bool allowed = photos_.ask();
    std::vector<std::string> groups;
    {
        // The names are copied under the lock and used after it is released, so the caller's block
        // does not run while mutex_ is held.
        std::lock_guard lock(mutex_);
        groups = groups_;
    }
    // Captures copies and not the library itself, so the block does not depend on the library
    // still being there when the main queue reaches it.
    DispatchQueue::main().async([allowed, groups, usingBlock = std::move(usingBlock), failureBlock = std::move(failureBlock)] {
        if (!allowed) {
            if (failureBlock) {
                failureBlock();
            }
            return;
        }
        bool stop = false;
        for (const std::string& group : groups) {
            usingBlock(group, stop);
            if (stop) {
                return;
            }
        }
        // The closing call without a name is made just when the list ran to its end; a caller that
        // set `stop` does not get it. An album with no groups gets this call alone.
        usingBlock(std::nullopt, stop);
    });
}

void ALAssetsLibrary::assetForURL(const std::string& assetURL, ResultBlock resultBlock, FailureBlock failureBlock) {
    const bool allowed = photos_.ask();
    // This block uses the library through `this`, which is why the destructor lets go of the queue
    // before the other members. `failureBlock` may be empty, but `resultBlock` is called unchecked
    // and must hold a function.
    queue_->async([this, allowed, assetURL, resultBlock = std::move(resultBlock), failureBlock = std::move(failureBlock)] {
        if (!allowed) {
            if (failureBlock) {
                failureBlock("the user refused access to the album");
            }
            return;
        }
        resultBlock(findAsset(assetURL));
    });
}

void ALAssetsLibrary::writeImageToSavedPhotosAlbum(std::shared_ptr<UIImage> image, WriteBlock completionBlock) {
    const bool allowed = photos_.ask();
    queue_->async([allowed, image = std::move(image), completionBlock = std::move(completionBlock)] {
        if (!allowed) {
            completionBlock(std::nullopt, "the user refused access to the album");
            return;
        }
        // A null image becomes an empty byte list, which the test below reports as a failed write,
        // so no empty file is put in the album.
        const std::vector<std::uint8_t> jpeg =
            image ? ImageCodec::encodeJPEG(image->uprightBitmap(), 0.9) : std::vector<std::uint8_t>{};
        // A UUID is made of hexadecimal digits and hyphens, all accepted by isNamePart, so the new
        // file can be given an address.
        const std::string name = NSUUID().UUIDString() + ".jpg";
        const std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        if (jpeg.empty() || !FileManager::writeAtomically(albumFolder() / name, bytes)) {
            completionBlock(std::nullopt, "the picture was not written");
            return;
        }
        completionBlock(assetURLForFileName(name), "");
    });
}

std::filesystem::path ALAssetsLibrary::albumFolder() {
    std::filesystem::path folder = AppContext::current().home().root() / "PhotoLibrary";
    std::error_code error;
    // A failure here is not reported; it surfaces later as a failed write or as a lookup that
    // finds nothing.
    std::filesystem::create_directories(folder, error);
    return folder;
}

std::optional<std::string> ALAssetsLibrary::assetURLForFileName(const std::string& fileName) {
    const std::filesystem::path name(fileName);
    const std::string stem = name.stem().string();
    std::string ext = name.extension().string();
    // extension() includes its dot, so ".jpg" is cut to "jpg" before the check.
    if (!ext.empty()) {
        ext.erase(0, 1);
    }
    // Only one dot can pass: "a.b.jpg" has the stem "a.b", which isNamePart refuses. A name
    // without an extension is refused too, since an empty part does not count as a name part.
    if (name.has_parent_path() || !isNamePart(stem) || !isNamePart(ext)) {
        return std::nullopt;
    }
    return addressOf(stem, upperCase(ext));
}

std::shared_ptr<ALAsset> ALAssetsLibrary::findAsset(const std::string& assetURL) const {
    const std::optional<std::string> wanted = normalisedAddress(assetURL);
    if (!wanted) {
        return nullptr;
    }
    std::error_code error;
    // On an unreadable folder the error-code form gives an iterator already at its end, so the
    // loop is skipped and the answer is null.
    for (const auto& entry : std::filesystem::directory_iterator(albumFolder(), error)) {
        const std::filesystem::path& file = entry.path();
        // Both sides went through addressOf with an upper-case extension, so a file named "a.jpg"
        // is found by an address ending in "ext=JPG". A file that cannot have an address yields
        // none and cannot equal `wanted`, which holds a value here.
        if (entry.is_regular_file(error) && assetURLForFileName(file.filename().string()) == wanted) {
            return std::make_shared<ALAsset>(file, *wanted);
        }
    }
    return nullptr;
}

}  // namespace quelto
