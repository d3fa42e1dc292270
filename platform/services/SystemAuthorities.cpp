#include "services/SystemAuthorities.h"

#include <openssl/x509_vfy.h>

#include "foundation/AppContext.h"
#include "foundation/Log.h"

namespace quelto {

struct SystemAuthorities::Shared {
    const std::shared_ptr<SystemAuthorities> authorities = std::make_shared<SystemAuthorities>();
};

std::shared_ptr<SystemAuthorities> SystemAuthorities::sharedInstance() {
    return AppContext::current().shared<Shared>().authorities;
}

SystemAuthorities::~SystemAuthorities() { X509_STORE_free(store_); }

SystemAuthorities::Store* SystemAuthorities::store() {
    std::call_once(read_, [this] {
        store_ = X509_STORE_new();
        if (store_ && X509_STORE_set_default_paths(store_) != 1) {
            X509_STORE_free(store_);
            store_ = nullptr;
        }
        debugLog(store_ ? "the system's certificate authorities read"
                        : "the system's certificate authorities cannot be read");
    });
    return store_;
}

}  // namespace quelto
