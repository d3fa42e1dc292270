#pragma once
// A self-signed certificate for 127.0.0.1 and its key, made fresh for one test and written as
// PEM files into a temporary folder. Its own certificate file serves as the CA file that
// trusts it.

#include <filesystem>

#include "certificate/LocalCertificate.h"
#include "support/TempDir.h"

namespace quelto::testing {

class TestCertificate {
public:
    TestCertificate() : certificate_(folder_.path()) {}

    const std::filesystem::path& certificateFile() const { return certificate_.certificateFile(); }
    const std::filesystem::path& keyFile() const { return certificate_.keyFile(); }

private:
    TempDir folder_;
    LocalCertificate certificate_;
};

}  // namespace quelto::testing
