#include "media/PBPhoto.h"

namespace quelto {

std::shared_ptr<PBPhoto> PBPhoto::photoWithURL(std::string address) {
    return std::make_shared<PBPhoto>(std::move(address));
}

}  // namespace quelto
