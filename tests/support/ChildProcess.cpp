/*
 * Starts programs with posix_spawn, their standard streams wired to pipes or files, and reaps them
 * with waitpid. A one-shot run writes all its input first, then polls and reads until the output
 * ends or the deadline passes, and then waits for the exit code. A long-lived child keeps its pid,
 * its output pipe and the text not yet handed out as lines.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace quelto::testing {

namespace {

// Starts `command` with the given descriptors as its standard input, output and error.
pid_t spawn(const std::vector<std::string>& command, int input, int output, int errors) {
    // The pointers borrow the strings of `command`, which outlive the call. The first must be a
    // path, as posix_spawn does not search PATH.
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0, 1 and 2 lose close-on-exec and so reach the program, while the O_CLOEXEC
    // originals close by themselves.
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + command.front());
    }
    return pid;
}

// A wait interrupted by a signal is repeated. A child that ends with exit(3) gives 3, one killed
// by a signal -1.
int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildProcess::Run ChildProcess::run(const std::vector<std::string>& command, const std::string& input,
                                    std::chrono::seconds limit, const std::function<bool()>& endInputWhen) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // The parent closes its copies of the child's ends next: while it held out[1], reading would
    // never meet the end of the output.
    const pid_t pid = spawn(command, in[0], out[1], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t count = ::write(in[1], input.data() + written, input.size() - written);
        if (count <= 0 && errno != EINTR) {
            break;
        }
        written += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    int inputOpen = in[1];
    // The exchange leaves -1 behind, so a later call does nothing instead of closing a number that
    // may be in use again.
    const auto endInput = [&inputOpen] {
        if (inputOpen >= 0) {
            ::close(std::exchange(inputOpen, -1));
        }
    };
    if (!endInputWhen) {
        endInput();
    }

    Run run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        if (inputOpen >= 0 && endInputWhen()) {
            endInput();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // While the input is open the condition is asked again at least this often.
        const auto wait = inputOpen >= 0 ? std::min<std::int64_t>(left.count(), 20) : left.count();
        pollfd readable{out[0], POLLIN, 0};
        const int ready = left.count() <= 0 ? 0 : ::poll(&readable, 1, static_cast<int>(wait));
        // Only the short wait ran out, not the deadline, so the condition is asked again: with
        // 5000 ms left, poll waits 20 while the input is open and 5000 once it is closed.
        if (ready == 0 && inputOpen >= 0 && left.count() > 0) {
            continue;
        }
        if (ready == 0) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t count = ::read(out[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(count));
    }
    // The output can end before the condition holds; a child still reading its input must see it
    // end before the wait.
    endInput();
    ::close(out[0]);
    run.exitCode = waitForExit(pid);
    return run;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& outputFile) {
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (input < 0 || output < 0) {
        throw std::runtime_error("cannot open the child's files");
    }
    pid_ = spawn(command, input, output, output);
    ::close(input);
    ::close(output);
}

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = spawn(command, input, out[1], STDERR_FILENO);
    ::close(input);
    ::close(out[1]);
    output_ = out[0];
}

ChildProcess::~ChildProcess() {
    stop();
    if (output_ >= 0) {
        ::close(output_);
    }
}

// Lines already in pending_ are returned without touching the pipe: "a\nb" gives "a" and keeps "b"
// until its line feed comes.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (std::size_t end = pending_.find('\n'); end == std::string::npos; end = pending_.find('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{output_, POLLIN, 0};
        // A deadline already passed becomes a wait of 0, since poll takes a negative one as no
        // limit.
        if (output_ < 0 || ::poll(&readable, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t count = ::read(output_, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR)) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    const std::size_t end = pending_.find('\n');
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

int ChildProcess::stop(int signal) {
    if (pid_ < 0) {
        return -1;
    }
    ::kill(pid_, signal);
    const int code = waitForExit(pid_);
    // Once reaped, the number may go to another process, so a second stop, as from the destructor,
    // must not signal it.
    pid_ = -1;
    return code;
}

}  // namespace quelto::testing
