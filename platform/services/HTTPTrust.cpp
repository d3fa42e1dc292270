#include "services/HTTPTrust.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <utility>

#include "services/SystemAuthorities.h"

namespace quelto {

namespace {

// Called by curl for each new TLS connection's context before it sets up its store: the context
// takes the trust's store in place of the empty one curl made, which curl then sets up as its own
// (a chain may end at any certificate of it, as curl's own CA file would allow).
CURLcode installTrustedStore(CURL*, void* sslContext, void* trust) {
    X509_STORE* store = static_cast<HTTPTrust*>(trust)->store();
    if (!store) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

}  // namespace

std::shared_ptr<HTTPTrust> HTTPTrust::make(std::string extraCertificates) {
    CURLSH* share = curl_share_init();
    const bool shared = share && curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
                        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!shared) {
        curl_share_cleanup(share);
        return nullptr;
    }
    return std::make_shared<HTTPTrust>(std::move(extraCertificates), share);
}

HTTPTrust::HTTPTrust(std::string extraCertificates, CURLSH* share)
    : extraCertificates_(std::move(extraCertificates)), share_(share) {}

HTTPTrust::~HTTPTrust() {
    curl_share_cleanup(share_);
    X509_STORE_free(store_);
}

X509_STORE* HTTPTrust::store() {
    if (!built_) {
        built_ = true;
        store_ = SystemAuthorities::makeStore(extraCertificates_);
    }
    return store_;
}

void HTTPTrust::apply(void* easy) {
    // No CA file or folder of curl's own, which it would read for every new connection, and no
    // store of curl's kept for the next: it would take the place of this one.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, installTrustedStore);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
}

}  // namespace quelto
