// The process entry: makes the app's world on the system clock, hands the launch to the
// application delegate and turns the main run loop until the process is asked to stop (SIGINT
// or SIGTERM, the quit command, the end of the input, or the app ending itself). The terminal
// is the phone's screen: it shows the key window and takes commands from standard input.
// Settings it cannot start with (no preference pass phrase; no OAuth client for a service other
// than the sample service) stop it at once, with a message naming the file and the settings.

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

#include "core/AppSettings.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "services/CrashReporter.h"
#include "services/LocationService.h"
#include "services/UIApplication.h"
#include "shell/AppDelegate.h"
#include "ui/TerminalScreen.h"
#include "ui/UIWindow.h"

namespace {

// The value after `name` on the command line, if it is there.
std::optional<std::string> optionValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::string(argv[i + 1]);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> homeOption(int argc, char** argv) {
    const std::optional<std::string> home = optionValue(argc, argv, "--home");
    return home ? std::optional<std::filesystem::path>(*home) : std::nullopt;
}

// Waits for a stop signal on its own thread and asks the main loop to stop.
std::thread watchStopSignals(sigset_t signals, quelto::RunLoop::Poster mainLoop,
                             quelto::RunLoop& loop) {
    return std::thread([signals, mainLoop, &loop] {
        int received = 0;
        sigwait(&signals, &received);
        mainLoop.post([&loop] { loop.stop(); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quelto;

    // Stop signals are taken by the watcher thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::filesystem::path home = AppHome::chooseRoot(homeOption(argc, argv));
    AppContext context(std::make_shared<SystemClock>(), home);
    CrashReporter::sharedInstance();
    if (const std::optional<std::string> problem = AppSettings::sharedInstance().startProblem()) {
        std::cerr << "Quelto cannot start: " << *problem << std::endl;
        return 1;
    }

    // The phone the app runs on has WeChat and QQ, whose accounts the social-share service
    // already signs in with, so their share targets show.
    UIApplication::sharedApplication().setInstalledAppSchemes({"weixin", "mqq"});
    // Its position and the city there come from the settings; without them it finds none.
    if (const auto& location = AppSettings::sharedInstance().deviceLocation) {
        LocationService::sharedInstance().setDevicePosition(
            LocationService::Coordinate{location->latitude, location->longitude});
        LocationService::sharedInstance().setGeocodedCity(location->city);
    }

    RunLoop& loop = context.mainRunLoop();
    std::thread watcher = watchStopSignals(stopSignals, loop.poster(), loop);
    watcher.detach();

    // `--open <address>`: launched by another app with one of the app's routes.
    AppDelegate delegate;
    delegate.applicationDidFinishLaunchingWithOptions({.url = optionValue(argc, argv, "--open")});
    debugLog("app started");
    std::cout << "Quelto started; home folder " << home << ". Type help for the screen commands, quit to end."
              << std::endl;
    TerminalScreen terminal(*UIWindow::keyWindow(), std::cout, [&loop] { loop.stop(); });
    terminal.readCommandsFrom(STDIN_FILENO);
    loop.run();
    std::cout << "Quelto stopped." << std::endl;
    // The app may have asked to end with a status of its own (the update prompt); the process
    // ends with it once the context below has closed its workers.
    return UIApplication::sharedApplication().requestedExitStatus().value_or(0);
}
