#pragma once
// A program run by a test as a child process. run() feeds it a text on its standard input,
// closes that, and collects its standard output and error until it ends, within a time limit
// (a child still running then is killed). A ChildProcess object is a program left running
// beside the test (a server), its output going to a file, stopped with SIGTERM at the end.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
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

    static Run run(const std::vector<std::string>& command, const std::string& input,
                   std::chrono::seconds limit);

    ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Sends SIGTERM and waits; the exit code, -1 when it did not exit normally.
    int stop();

private:
    pid_t pid_ = -1;
};

}  // namespace quelto::testing
