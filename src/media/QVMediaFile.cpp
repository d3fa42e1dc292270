#include "media/QVMediaFile.h"

#include "core/JsonMapper.h"

namespace quelto {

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
