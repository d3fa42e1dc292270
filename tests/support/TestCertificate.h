#pragma once
// A self-signed certificate for 127.0.0.1 and its key, made fresh for one test and written as
// PEM files into a temporary folder. Its own certificate file serves as the CA file that
// trusts it.

#include <filesystem>

#include "support/TempDir.h"

namespace quelto::testing {

class TestCertificate {
public:
    TestCertificate();

    const std::filesystem::path& certificateFile() const { return certificateFile_; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    TempDir folder_;
    std::filesystem::path certificateFile_;
    std::filesystem::path keyFile_;
};

}  // namespace quelto::testing
