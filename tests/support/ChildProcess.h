#pragma once
// A program run by a test as a child process. run() feeds it a text on its standard input,
// closes that (at once, or once the test's condition holds), and collects its standard output and error until it ends, within a time limit
// (a child still running then is killed). A ChildProcess object is a program left running
// beside the test (a server), its output going to a file or read line by line by the test,
// stopped with SIGTERM at the end.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quelto::testing {

class ChildProcess {
public:
    struct Run {
        std::string output;  // standard output and error, interleaved
        int exitCode = -1;   // -1 when it did not exit normally
        bool timedOut = false;
    };

    // With `endInputWhen`, the input stays open after the text (the program waits for more)
    // until that holds, asked as output comes and every few milliseconds; then it closes.
    static Run run(const std::vector<std::string>& command, const std::string& input,
                   std::chrono::seconds limit, const std::function<bool()>& endInputWhen = {});

    ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& outputFile);
    // Its standard output comes to readLine(); its errors go to the test's.
    explicit ChildProcess(const std::vector<std::string>& command);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its output without the line feed; none when the output ended or no
    // line came within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit);

    // Sends the signal and waits; the exit code, -1 when it did not exit normally.
    int stop(int signal = SIGTERM);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

}  // namespace quelto::testing
