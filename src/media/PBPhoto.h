#pragma once
// One photo of the image browser: the address it is loaded from (a network address, or a file
// path for a local copy; an empty address is an item that shows nothing) and its caption.

#include <memory>
#include <string>

namespace quelto {

class PBPhoto {
public:
    explicit PBPhoto(std::string address) : address_(std::move(address)) {}

    static std::shared_ptr<PBPhoto> photoWithURL(std::string address);

    const std::string& address() const { return address_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }

private:
    std::string address_;
    std::string caption_;
};

}  // namespace quelto
