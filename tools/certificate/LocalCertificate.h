#pragma once
// A self-signed certificate for 127.0.0.1 and its key, made fresh and written as PEM files into
// a folder (the key readable by the owner only). Its own certificate file serves as the CA file
// that trusts it. For local servers only: the test servers and the sample service.

#include <filesystem>

namespace quelto {

class LocalCertificate {
public:
    // Writes <folder>/certificate.pem and <folder>/key.pem; throws std::runtime_error when it
    // cannot.
    explicit LocalCertificate(const std::filesystem::path& folder);

    const std::filesystem::path& certificateFile() const { return certificateFile_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    std::filesystem::path certificateFile_;
    std::filesystem::path keyFile_;
};

}  // namespace quelto
