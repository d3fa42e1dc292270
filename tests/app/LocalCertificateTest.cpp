// The certificate of the local servers is taken up from its folder while it can serve on, so a
// client that trusts that file trusts the server started again over it; what cannot (a key of
// another certificate, a certificate about to expire or of another address, a file that is no
// certificate, a key gone) is replaced by a fresh certificate, which is then kept in turn.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "certificate/LocalCertificate.h"
#include "foundation/FileManager.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using testing::TempDir;

constexpr long kDay = 24L * 3600;

std::string contents(const std::filesystem::path& file) { return FileManager::readFile(file).value_or(""); }

// Replaces <folder>/certificate.pem with a self-signed certificate of `address` on the key of
// <folder>/key.pem, valid for `seconds` from now.
void writeCertificate(const std::filesystem::path& folder, const char* address, long seconds) {
    std::unique_ptr<FILE, int (*)(FILE*)> keyFile(std::fopen((folder / "key.pem").c_str(), "rb"), std::fclose);
    ASSERT_TRUE(keyFile);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr),
                                                           EVP_PKEY_free);
    ASSERT_TRUE(key);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), seconds);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(address), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    const std::string alternativeName = std::string("IP:") + address;
    for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                     std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                                     std::pair{NID_subject_alt_name, alternativeName.c_str()}}) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        ASSERT_TRUE(extension && X509_add_ext(cert, extension, -1) == 1);
        X509_EXTENSION_free(extension);
    }
    ASSERT_GT(X509_sign(cert, key.get(), EVP_sha256()), 0);
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen((folder / "certificate.pem").c_str(), "wb"), std::fclose);
    ASSERT_TRUE(out);
    ASSERT_EQ(PEM_write_X509(out.get(), cert), 1);
}

TEST(LocalCertificateTest, AKeptCertificateIsTakenUpWhileItServesAndReplacedWhenItCannot) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& folder)> leave;
        bool kept;
    };
    const Case cases[] = {
        {"as made", [](const std::filesystem::path&) {}, true},
        {"valid for two days more", [](const std::filesystem::path& folder) { writeCertificate(folder, "127.0.0.1", 2 * kDay); },
         true},
        {"expiring within the day", [](const std::filesystem::path& folder) { writeCertificate(folder, "127.0.0.1", 3600); },
         false},
        {"of another address", [](const std::filesystem::path& folder) { writeCertificate(folder, "10.0.0.1", 30 * kDay); },
         false},
        {"with the key of another certificate",
         [](const std::filesystem::path& folder) {
             const TempDir other;
             const LocalCertificate another(other.path());
             std::filesystem::copy_file(another.keyFile(), folder / "key.pem",
                                        std::filesystem::copy_options::overwrite_existing);
         },
         false},
        {"no certificate",
         [](const std::filesystem::path& folder) { FileManager::writeAtomically(folder / "certificate.pem", "none\n"); },
         false},
        {"without its key", [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "key.pem"); }, false},
    };
    for (const Case& c : cases) {
        const TempDir folder;
        { const LocalCertificate made(folder.path()); }
        c.leave(folder.path());
        const std::string leftCertificate = contents(folder.path() / "certificate.pem");
        const std::string leftKey = contents(folder.path() / "key.pem");

        const LocalCertificate again(folder.path());
        EXPECT_EQ(contents(again.certificateFile()) == leftCertificate, c.kept) << c.what;
        EXPECT_EQ(contents(again.keyFile()) == leftKey, c.kept) << c.what;
        // What it made instead serves on.
        const std::string taken = contents(again.certificateFile());
        const LocalCertificate third(folder.path());
        EXPECT_EQ(contents(third.certificateFile()), taken) << c.what;
    }
}

// A file it cannot write stops it with the file's name and the system's reason.
TEST(LocalCertificateTest, AFileThatCannotBeWrittenIsNamedWithWhy) {
    for (const char* name : {"certificate.pem", "key.pem"}) {
        SCOPED_TRACE(name);
        const TempDir folder;
        std::filesystem::create_directory(folder.path() / name);
        try {
            const LocalCertificate made(folder.path());
            ADD_FAILURE() << "a certificate was made over a folder";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "local certificate: cannot create " + (folder.path() / name).string() + ": Is a directory");
        }
    }
}

}  // namespace
}  // namespace quelto
