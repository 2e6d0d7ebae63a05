#include "state/priority_gate.hpp"

#include <gmock/gmock.h>

#include "support/captured_log.hpp"
#include "support/manual_clock.hpp"

namespace kova {
namespace {

struct PriorityGate : testing::Test {
    ManualClock clock;
    ActivityMap activity{clock};
};

TEST_F(PriorityGate, AUserIsBusyUntilShortlyAfterTheLastRequest) {
    std::optional first = activity.mark_user_active("42");
    std::optional second = activity.mark_user_active("42");
    first.reset();
    clock.advance(1min);
    std::ignore = activity.mark_user_active("43");
    EXPECT_TRUE(activity.user_is_busy("42"));
    EXPECT_FALSE(activity.user_is_busy("44"));

    second.reset();
    clock.advance(599ms);
    EXPECT_TRUE(activity.user_is_busy("42"));
    clock.advance(1ms);
    EXPECT_FALSE(activity.user_is_busy("42"));
}

TEST_F(PriorityGate, BackgroundWorkWaitsForItsOwnUserOnly) {
    std::ignore = activity.mark_user_active("42");
    PriorityHandle().yield_to_user();
    activity.priority_handle("43").yield_to_user();
    EXPECT_EQ(clock.elapsed(), 0s);

    activity.priority_handle("42").yield_to_user();
    EXPECT_EQ(clock.elapsed(), 600ms);
}

TEST_F(PriorityGate, TheWaitEndsAfterThirtySecondsOrWhenTheTaskIsStopped) {
    const CapturedLog log;
    const auto request = activity.mark_user_active("42");
    activity.yield_to_user("42");
    EXPECT_EQ(clock.elapsed(), 30s);
    EXPECT_THAT(log.text(), testing::HasSubstr("background work stopped yielding"));

    const std::stop_source stop;
    stop.request_stop();
    const this_task::StopScope stopped(stop.get_token());
    activity.yield_to_user("42");
    EXPECT_LT(clock.elapsed(), 31s);
}

}  // namespace
}  // namespace kova
