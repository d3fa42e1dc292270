#pragma once
// The system's trusted certificate authorities as one OpenSSL store, read once per application
// context (the first time a connection needs them, on whatever thread that is) and shared by every
// connection that trusts them: the push clients without a CA file of their own. The HTTPS
// transfers read them the same way into stores of their own, once for the system's authorities
// alone and once for each extra CA file (HTTPTrust).
//
// OpenSSL reads them from its default places (SSL_CERT_FILE and SSL_CERT_DIR when they are set):
// a change there after the first read is not seen until the next context. The store is safe to
// share between threads; the handle keeps it, so a client's thread may still connect while the
// context goes.

#include <memory>
#include <mutex>
#include <string_view>

struct x509_store_st;

namespace quelto {

class SystemAuthorities {
public:
    using Store = x509_store_st;

    // The current application context's.
    static std::shared_ptr<SystemAuthorities> sharedInstance();

    SystemAuthorities() = default;
    ~SystemAuthorities();
    SystemAuthorities(const SystemAuthorities&) = delete;
    SystemAuthorities& operator=(const SystemAuthorities&) = delete;

    // Read at the first call; null (logged) when no store could be made.
    Store* store();

    // A new store of the system's authorities, with the certificates of `extraCertificates` (PEM)
    // besides when it is not empty, which the caller frees (X509_STORE_free): for a user that
    // keeps it for as long as that trust is asked for and may change it (curl sets its flags at
    // each connection), so it reads the system's authorities again. Null (logged) when the text
    // is no PEM or the store cannot be made.
    static Store* makeStore(std::string_view extraCertificates);

private:
    struct Shared;

    // A new store of the system's authorities alone, or null.
    static Store* readSystem();

    std::once_flag read_;
    Store* store_ = nullptr;
};

}  // namespace quelto
