/*
 * Loads the system's trusted certificate authorities into OpenSSL stores, in two ways that share
 * one reader. One store is read on first use, shared and freed with its owner; the others are made
 * anew for each caller, with extra certificates if given, and belong to that caller.
 */
#include "services/SystemAuthorities.h"

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <cstddef>
#include <limits>

#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

// The context keeps this wrapper, and callers get a copy of the pointer inside, so the authorities
// can outlive the context.
struct SystemAuthorities::Shared {
    const std::shared_ptr<SystemAuthorities> authorities = std::make_shared<SystemAuthorities>();
};

std::shared_ptr<SystemAuthorities> SystemAuthorities::sharedInstance() {
    return AppContext::current().shared<Shared>().authorities;
}

SystemAuthorities::~SystemAuthorities() { X509_STORE_free(store_); }

SystemAuthorities::Store* SystemAuthorities::readSystem() {
    X509_STORE* store = X509_STORE_new();
    if (store && X509_STORE_set_default_paths(store) != 1) {
        X509_STORE_free(store);
        store = nullptr;
    }
    return store;
}

SystemAuthorities::Store* SystemAuthorities::store() {
    // Threads arriving together wait for the one read. A failed read counts as done too, so null
    // then stays for this instance's lifetime.
    std::call_once(read_, [this] {
        store_ = readSystem();
        debugLog(store_ ? "the system's certificate authorities read"
                        : "the system's certificate authorities cannot be read");
    });
    return store_;
}

SystemAuthorities::Store* SystemAuthorities::makeStore(std::string_view extraCertificates) {
    // OpenSSL takes the length as an int, and a negative one would make it look for a terminating
    // zero instead.
    if (extraCertificates.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        debugLog("an extra CA file too long to read");
        return nullptr;
    }
    X509_STORE* store = readSystem();
    if (!store || extraCertificates.empty()) {
        debugLog(store ? "the system's certificate authorities read"
                       : "the system's certificate authorities cannot be read");
        return store;
    }
    BIO* text = BIO_new_mem_buf(extraCertificates.data(), static_cast<int>(extraCertificates.size()));
    STACK_OF(X509_INFO)* items = text ? PEM_X509_INFO_read_bio(text, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(text);
    if (!items) {
        X509_STORE_free(store);
        debugLog("an extra CA file cannot be read as certificates");
        return nullptr;
    }
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
        // A PEM item may be a key or a revocation list, which leaves this pointer null.
        X509* certificate = sk_X509_INFO_value(items, i)->x509;
        if (certificate && X509_STORE_add_cert(store, certificate) == 1) {
            ++added;
        }
    }
    // The store holds its own references to the certificates added, so freeing the parsed items
    // does not take them away.
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    debugLog("the system's certificate authorities read, and ", added, " of an extra CA file");
    return store;
}

}  // namespace quelto
