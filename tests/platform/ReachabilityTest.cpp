/*
 * Exercises the shared Reachability monitor through its status handler, its observable flag and
 * its getters. Both tests attach their listeners before starting the monitor, then drive the test
 * world's loop or clock so that queued deliveries run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/Reachability.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using Status = Reachability::Status;
using ReachabilityTest = testing::WorldTest;

TEST_F(ReachabilityTest, TheFirstStatusArrivesOnTheMainThreadSoonAfterMonitoringStarts) {
    Reachability& monitor = Reachability::sharedInstance();
    std::vector<Status> delivered;
    monitor.setStatusChangeHandler([&](Status status) { delivered.push_back(status); });
    monitor.startMonitoring();
    // Starting delivers nothing by itself: until the loop runs, the status stays Unknown, which
    // counts as not reachable.
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(monitor.status(), Status::Unknown);
    EXPECT_FALSE(monitor.isReachable());

    // An assertion that stops the test, since front() on an empty vector is undefined.
    ASSERT_TRUE(world.runUntil([&] { return !delivered.empty(); }));
    // Comparing with a fresh reading of the interfaces lets the test pass whatever network the
    // machine has.
    EXPECT_EQ(delivered.front(), Reachability::statusOfInterfaces());
    EXPECT_EQ(monitor.status(), delivered.front());
}

TEST_F(ReachabilityTest, ASetStatusIsDeliveredAndKeptWhileMonitoring) {
    Reachability& monitor = Reachability::sharedInstance();
    std::vector<Status> handled;
    std::vector<bool> observed;
    monitor.setStatusChangeHandler([&](Status status) { handled.push_back(status); });
    ObserverToken token =
        monitor.reachable().observe([&](bool value) { observed.push_back(value); });

    monitor.setStatus(Status::NotReachable);
    monitor.startMonitoring();
    // Runs the delivery that starting queued while NotReachable is still the status.
    world.loop().pump();
    monitor.setStatus(Status::ReachableViaWWAN);
    monitor.setStatus(Status::ReachableViaWiFi);
    world.clock().advance(std::chrono::minutes(1));  // interface polls keep the set status

    // NotReachable was set once but is heard twice, because starting the monitor reports the kept
    // status again.
    EXPECT_EQ(handled, (std::vector{Status::NotReachable, Status::NotReachable,
                                    Status::ReachableViaWWAN, Status::ReachableViaWiFi}));
    // The second true comes from the move from WWAN to WiFi, so observers hear of it although the
    // flag keeps its value.
    EXPECT_EQ(observed, (std::vector{false, false, true, true}));
    EXPECT_TRUE(monitor.isReachable());
}

}  // namespace
}  // namespace quelto
