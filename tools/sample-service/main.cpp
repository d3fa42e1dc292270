// The sample service as a program, for scripts/run:
//
//   quelto-sample-service --folder <folder> [--data <sample data file>] [--app-settings <file>]
//                         [--port <port>] [--push-port <port>] [--state <folder>]
//
// The posts and the other areas are read from their files beside the data file. It takes up the
// certificate an earlier run left in <folder> while it lasts, else makes a fresh one there
// (certificate.pem is the CA file the app trusts), starts listening on 127.0.0.1 (on --port when it
// is free, else on a free port), writes its base URL into <folder>/address and serves until SIGINT
// or SIGTERM. With --app-settings (the app's settings file) it also starts a push broker on
// loopback with the same certificate (on --push-port when it is free, else on a free port), which
// lets the app in with the settings' test push credentials, writes the broker's port into
// <folder>/push_port and pushes chat messages through it. With --state it keeps what changes in
// that folder and goes on from what an earlier run kept there (scripts/run gives one in the app's
// home). Each request is logged to standard error (method, path and status only).

#include <charconv>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "certificate/LocalCertificate.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "sample-service/SampleService.h"

namespace {

std::optional<std::filesystem::path> option(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::filesystem::path(argv[i + 1]);
        }
    }
    return std::nullopt;
}

// The port asked for with `name`; 0 (any) when absent or not a port.
int portOption(int argc, char** argv, const char* name) {
    const std::optional<std::filesystem::path> given = option(argc, argv, name);
    if (!given) {
        return 0;
    }
    const std::string text = given->string();
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535 ? port : 0;
}

// The app's push account: the test set of the settings' push credentials (the sample service is
// never the production API).
quelto::LocalPushBroker::Account appPushAccount(const std::filesystem::path& settingsFile) {
    const std::optional<std::string> contents = quelto::FileManager::readFile(settingsFile);
    const nlohmann::json settings = contents ? quelto::parseJsonText(*contents) : nlohmann::json();
    const nlohmann::json keys = settings.is_object() ? settings.value("service_keys", nlohmann::json()) : nlohmann::json();
    const auto key = [&keys](const char* name) {
        const nlohmann::json value = keys.is_object() ? keys.value(name, nlohmann::json()) : nlohmann::json();
        return value.is_string() ? value.get<std::string>() : std::string();
    };
    quelto::LocalPushBroker::Account account{key("push_app_id_test"), key("push_app_secret_test")};
    if (account.user.empty() || account.password.empty()) {
        throw std::runtime_error("sample service: " + settingsFile.string() + " gives no test push credentials");
    }
    return account;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quelto;
    const std::optional<std::filesystem::path> folder = option(argc, argv, "--folder");
    if (!folder) {
        std::cerr << "usage: quelto-sample-service --folder <folder> [--data <sample data file>] [--app-settings <file>]"
                     " [--port <port>] [--push-port <port>] [--state <folder>]"
                  << std::endl;
        return 2;
    }
    const std::filesystem::path data = option(argc, argv, "--data").value_or(QUELTO_SAMPLE_DATA);
    const std::optional<std::filesystem::path> appSettings = option(argc, argv, "--app-settings");
    const int preferredPort = portOption(argc, argv, "--port");
    const int preferredPushPort = portOption(argc, argv, "--push-port");

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const LocalCertificate certificate(*folder);
        std::optional<LocalPushBroker> broker;
        std::optional<PushPublisher> publisher;
        if (appSettings) {
            broker.emplace(certificate, appPushAccount(*appSettings), preferredPushPort);
            publisher.emplace(*broker);
        }
        const SampleService service(data, certificate, &std::clog, publisher ? &*publisher : nullptr,
                                    preferredPort, option(argc, argv, "--state"));
        const auto write = [&](const char* name, const std::string& value) {
            if (!FileManager::writeAtomically(*folder / name, value + "\n")) {
                throw std::runtime_error("sample service: cannot write " + (*folder / name).string());
            }
        };
        if (broker) {
            write("push_port", std::to_string(broker->port()));
        }
        write("address", service.baseURL());
        std::clog << "sample service at " << service.baseURL() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    return 0;
}
