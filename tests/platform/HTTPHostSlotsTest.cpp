#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "services/HTTPHostSlots.h"

namespace quelto {
namespace {

using Ids = std::vector<std::uint64_t>;

// Four connections to a host, two of them for bulk transfers: an ending transfer's connection
// goes to the oldest waiting one that may have it, so an exchange never waits behind a bulk
// transfer that may not start yet. Hosts, and pools of one host, count apart.
TEST(HTTPHostSlotsTest, AnEndingTransfersConnectionGoesToTheOldestWaitingOneThatMayHaveIt) {
    HTTPHostSlots slots(4, 2);
    int pool = 0;
    int otherPool = 0;
    const HTTPHostSlots::Host host{&pool, "https://api.example:8443"};
    const HTTPHostSlots::Host samePoolElsewhere{&pool, "https://cdn.example:443"};
    const HTTPHostSlots::Host otherPoolSameHost{&otherPool, "https://api.example:8443"};

    EXPECT_TRUE(slots.take(host, 1, true));
    EXPECT_TRUE(slots.take(host, 2, true));
    EXPECT_FALSE(slots.take(host, 3, true)) << "past the bulk bound";
    EXPECT_TRUE(slots.take(host, 4, false));
    EXPECT_TRUE(slots.take(host, 5, false));
    EXPECT_FALSE(slots.take(host, 6, false)) << "past the host's bound";
    EXPECT_FALSE(slots.take(host, 7, false));
    EXPECT_TRUE(slots.take(samePoolElsewhere, 8, true));
    EXPECT_TRUE(slots.take(otherPoolSameHost, 9, true));

    EXPECT_EQ(slots.leave(4), Ids{6}) << "the bulk transfer waiting first may not have it";
    EXPECT_EQ(slots.leave(7), Ids{}) << "a waiting one leaves its line";
    EXPECT_EQ(slots.leave(1), Ids{3});
    EXPECT_EQ(slots.leave(3), Ids{});
    EXPECT_EQ(slots.leave(3), Ids{}) << "once";
    EXPECT_TRUE(slots.take(host, 10, false));
    EXPECT_FALSE(slots.take(host, 11, false));
    EXPECT_EQ(slots.leave(2), Ids{11});
}

}  // namespace
}  // namespace quelto
