#pragma once
// A service on a loopback port for the benchmarks that talk to one: their routes are set on
// `server()`, then `start()` listens on a free port until the object goes. Given a certificate
// (and its key), it speaks HTTPS.

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

class BenchLoopbackService {
public:
    BenchLoopbackService() : server_(std::make_unique<httplib::Server>()), scheme_("http") {}
    BenchLoopbackService(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile)
        : server_(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())), scheme_("https") {}
    BenchLoopbackService(const BenchLoopbackService&) = delete;
    BenchLoopbackService& operator=(const BenchLoopbackService&) = delete;
    ~BenchLoopbackService() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    httplib::Server& server() { return *server_; }

    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) {
            std::this_thread::yield();
        }
    }

    std::string baseURL() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};
