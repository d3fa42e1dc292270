#include "media/QVMediaFile.h"

#include <cctype>
#include <charconv>

#include "core/JsonMapper.h"

namespace quelto {

std::int32_t QVMediaFile::typeNumber() const {
    if (!type) {
        return 0;
    }
    const char* begin = type->data();
    const char* end = begin + type->size();
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
    }
    std::int32_t number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    return error == std::errc() ? number : 0;
}

const JsonFields<QVMediaFile>& QVMediaFile::jsonFields() {
    static const auto fields = JsonFields<QVMediaFile>()
                                   .optional("id", &QVMediaFile::id)
                                   .optional("type", &QVMediaFile::type)
                                   .optional("description", &QVMediaFile::file_description)
                                   .optional("image_height", &QVMediaFile::image_height)
                                   .optional("image_width", &QVMediaFile::image_width)
                                   .optional("size", &QVMediaFile::size)
                                   .optional("thumbnail_url", &QVMediaFile::thumbnail_url)
                                   .optional("url", &QVMediaFile::url)
                                   .optional("downloadUUID", &QVMediaFile::downloadUUID)
                                   .optional("progress", &QVMediaFile::progress)
                                   .optional("duration", &QVMediaFile::duration)
                                   .local("localURL", &QVMediaFile::localURL)
                                   .local("uploadURL", &QVMediaFile::uploadURL)
                                   .local("assetURL", &QVMediaFile::assetURL)
                                   .local("localCacheSelected", &QVMediaFile::localCacheSelected);
    return fields;
}

}  // namespace quelto
