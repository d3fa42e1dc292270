#pragma once
// The push broker of the benchmarks that go through a real one: mosquitto on loopback with a
// certificate made for it, a publisher as the service's side, and the app set to connect to it.
// The API address answers nothing, so a client's registration fails at once and no drain holds
// the inbox.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchHome.h"
#include "certificate/LocalCertificate.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "services/MQTTPushClient.h"
#include "services/PushClientDelegate.h"
#include "services/Reachability.h"

namespace quelto {

struct BenchPushBroker {
    explicit BenchPushBroker(const std::filesystem::path& home)
        : certificate(makeFolder(home / "certificate")),
          broker(certificate, {credentials.appID, credentials.appSecret}),
          publisher(broker) {
        AppSettings& settings = AppSettings::sharedInstance();
        settings.serviceKeys.pushTest = credentials;
        settings.apiBaseURL = "https://127.0.0.1:1";
        PushService::sharedInstance().setBroker(PushBroker{broker.host(), broker.port(), broker.caFile()});
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    }

    // Signs `user` in over a fresh database, with a push identifier of its own whose session the
    // broker keeps subscribed; the identifier.
    std::string signInWithKeptSession(const BenchHome& bench, std::int64_t user) const {
        GlobalData::sharedInstance().logined.set(true);
        bench.signInAs(user);
        const std::string identifier = MQTTPushClient::makeIdentifier().value_or("");
        GlobalData::sharedInstance().setClientID(identifier);
        keepSessionAt(identifier);
        return identifier;
    }

    // Leaves a session under `identifier` subscribed at the broker, which keeps what comes for it.
    void keepSessionAt(const std::string& identifier) const {
        struct RegistrationWaiter : PushClientDelegate {
            void pushClientDidRegister(const std::string&) override { registered.store(true); }
            bool pushClientDidReceivePayload(const std::string&) override { return false; }
            bool pushClientDidReadPayloads() override { return false; }
            void pushClientDidSendMessage(const std::string&, int) override {}
            void pushClientDidFail(const std::string&) override {}
            std::atomic<bool> registered{false};
        } waiter;
        MQTTPushClient client(AppSettings::sharedInstance().pushCredentials(), "0.0.0", waiter,
                              PushBroker{broker.host(), broker.port(), broker.caFile()}, identifier);
        while (!waiter.registered.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static std::filesystem::path makeFolder(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }

    const PushCredentials credentials{"QueltoPushBench0000001", "0000000000000000000000", "PushBenchSecretNotLogged"};
    LocalCertificate certificate;
    LocalPushBroker broker;
    PushPublisher publisher;
};

}  // namespace quelto
