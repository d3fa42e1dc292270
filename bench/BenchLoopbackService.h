#pragma once
// A service on a loopback port for the benchmarks that talk to one: their routes are set on
// `server()`, then `start()` listens on a free port until the object goes.

#include <httplib.h>

#include <string>
#include <thread>

class BenchLoopbackService {
public:
    BenchLoopbackService() = default;
    BenchLoopbackService(const BenchLoopbackService&) = delete;
    BenchLoopbackService& operator=(const BenchLoopbackService&) = delete;
    ~BenchLoopbackService() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    httplib::Server& server() { return server_; }

    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};
