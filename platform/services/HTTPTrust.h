#pragma once
// What the transfers that trust the same authorities share: one certificate store, built once
// (SystemAuthorities::makeStore, when the first TLS connection needs it) and handed to each new TLS
// connection, where curl would read a CA file or text again for every one, and curl's pool of
// connections and TLS sessions, kept apart from every other trust's. A transfer thus rides only on
// a connection, and resumes only a session, that was verified against its own authorities. The
// peer's certificate and name are checked as curl checks them.
//
// Used on the session's thread only (curl sets the store up again at each connection); it must
// outlive the curl handles it was applied to.

#include <memory>
#include <string>

struct x509_store_st;

namespace quelto {

class HTTPTrust {
public:
    // The system's authorities, with the certificates of the PEM text `extraCertificates` besides
    // when it is not empty; null when curl cannot share a pool for it.
    static std::shared_ptr<HTTPTrust> make(std::string extraCertificates);

    // Takes over `share`, a CURLSH sharing connections and TLS sessions.
    HTTPTrust(std::string extraCertificates, void* share);
    ~HTTPTrust();
    HTTPTrust(const HTTPTrust&) = delete;
    HTTPTrust& operator=(const HTTPTrust&) = delete;

    // Makes the curl easy handle `easy` verify against this trust and pool with its transfers.
    void apply(void* easy);

    // The store, built at the first call; null when it cannot be (the extra text is no PEM): the
    // connections of this trust then fail, until the file changes.
    x509_store_st* store();

private:
    const std::string extraCertificates_;
    bool built_ = false;
    x509_store_st* store_ = nullptr;
    void* share_;
};

}  // namespace quelto
