/*
 * Keeps a self-signed P-256 certificate and its key in a folder, with all the work done in the
 * constructor. It first checks whether the pair on disk can still serve, and if so leaves the
 * files as they are. Otherwise it makes a key, builds a certificate signed with it, and writes
 * first the certificate, then the key. Steps that fail on the way to a fresh pair throw
 * std::runtime_error, while a kept pair that cannot be read only leads to a new one.
 */
#include "certificate/LocalCertificate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace quelto {

namespace {

// Long enough for a day's work with the sample service.
constexpr long kValiditySeconds = 30L * 24 * 3600;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

void require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("local certificate: ") + what);
    }
}

// The certificate stands as both issuer and subject because it signs itself. X509_add_ext stores a
// copy, so the extension made here is freed here.
void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension && X509_add_ext(certificate, extension, -1) == 1, "extension");
    X509_EXTENSION_free(extension);
}

std::unique_ptr<X509, decltype(&X509_free)> makeCertificate(EVP_PKEY* key) {
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509* cert = certificate.get();
    // X.509 versions count from 0, so 2 means version 3, the one that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting an hour back lets a client whose clock runs slightly behind accept it, and
    // canBeKept needs a start already past.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject must be the same name, or X509_check_issued in canBeKept would turn the
    // certificate down.
    X509_set_issuer_name(cert, name);
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers the fields and extensions set above.
    require(X509_sign(cert, key, EVP_sha256()) > 0, "signing");
    return certificate;
}

std::unique_ptr<FILE, FileCloser> openToRead(const std::filesystem::path& path) {
    return std::unique_ptr<FILE, FileCloser>(std::fopen(path.c_str(), "rb"));
}

// Whether the certificate and key kept in these files can serve on: a certificate of 127.0.0.1 that
// is its own issuer, already valid and still for the next kKeptValiditySeconds, and its key.
bool canBeKept(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile) {
    const auto certificateText = openToRead(certificateFile);
    const auto keyText = openToRead(keyFile);
    if (!certificateText || !keyText) {
        return false;
    }
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_X509(certificateText.get(), nullptr, nullptr, nullptr), X509_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PrivateKey(keyText.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // A file that holds no readable PEM gives null here and counts as not kept.
    if (!certificate || !key) {
        return false;
    }
    X509* cert = certificate.get();
    // A certificate made for 30 days is taken up until one day is left, so for about 29 days.
    std::time_t until = std::time(nullptr) + LocalCertificate::kKeptValiditySeconds;
    // X509_cmp_time and X509_cmp_current_time return 0 on a date they cannot read, so the strict
    // comparisons refuse it too.
    return X509_check_private_key(cert, key.get()) == 1 && X509_check_ip_asc(cert, "127.0.0.1", 0) == 1 &&
           X509_check_issued(cert, cert) == X509_V_OK && X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           X509_cmp_time(X509_get0_notAfter(cert), &until) > 0;
}

// Stops with the file's name and the system's reason for the last failure.
[[noreturn]] void failOn(const std::filesystem::path& path) {
    throw std::runtime_error("local certificate: cannot create " + path.string() + ": " + std::strerror(errno));
}

// A new file with the given mode (a key must never be readable by others, even briefly).
std::unique_ptr<FILE, FileCloser> create(const std::filesystem::path& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        failOn(path);
    }
    std::unique_ptr<FILE, FileCloser> file(::fdopen(fd, "w"));
    if (!file) {
        // close() may change errno, which failOn reads for its message.
        const int reason = errno;
        ::close(fd);
        errno = reason;
        failOn(path);
    }
    return file;
}

}  // namespace

LocalCertificate::LocalCertificate(const std::filesystem::path& folder)
    : certificateFile_(folder / "certificate.pem"), keyFile_(folder / "key.pem") {
    if (canBeKept(certificateFile_, keyFile_)) {
        return;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    require(key != nullptr, "key");
    auto certificate = makeCertificate(key.get());
    // The file from create() is a temporary that lives to the end of this statement, so it is
    // flushed and closed before the key is written.
    require(PEM_write_X509(create(certificateFile_, 0644).get(), certificate.get()) == 1,
            "writing the certificate");
    // With no cipher given the key is written unencrypted, so canBeKept can read it back without a
    // pass phrase.
    require(PEM_write_PrivateKey(create(keyFile_, 0600).get(), key.get(), nullptr, nullptr, 0, nullptr,
                                 nullptr) == 1,
            "writing the key");
}

}  // namespace quelto
