#pragma once
// A self-signed certificate for 127.0.0.1 and its key as PEM files in a folder (the key readable
// by the owner only). Its own certificate file serves as the CA file that trusts it. The ones an
// earlier run left in the folder are taken up while they last, so a client that trusts that file
// goes on trusting a server started again over the same folder. For local servers only: the test
// servers and the sample service.

#include <filesystem>

namespace quelto {

class LocalCertificate {
public:
    // A certificate and key kept are taken up while they belong together and stay valid for this
    // long more (a fresh one is valid for 30 days).
    static constexpr long kKeptValiditySeconds = 24L * 3600;

    // Takes up <folder>/certificate.pem and <folder>/key.pem, or writes fresh ones there; throws
    // std::runtime_error when it cannot.
    explicit LocalCertificate(const std::filesystem::path& folder);

    const std::filesystem::path& certificateFile() const { return certificateFile_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    std::filesystem::path certificateFile_;
    std::filesystem::path keyFile_;
};

}  // namespace quelto
