#include "platform/time.hpp"

#include <gtest/gtest.h>

namespace kova {
namespace {

using namespace std::chrono;

TEST(Time, OnlyRealDaysHaveAKey) {
    EXPECT_EQ(french_date(parse_date_key("20240229").value()), "29/02/2024");
    for (const auto* refused : {"20250229", "20251301", "20250100", "2025-9-1", "+2025091", "2025090"}) {
        EXPECT_FALSE(parse_date_key(refused)) << refused;
    }
}

TEST(Time, WeeksStartOnMondayAndBelongToTheYearOfTheirThursday) {
    EXPECT_EQ(date_key(monday_of(Date(2025y / September / 7))), "20250901");
    EXPECT_EQ(iso_week_of(Date(2024y / December / 30)), (IsoWeek{2025, 1}));
    EXPECT_EQ(iso_week_of(Date(2027y / January / 3)), (IsoWeek{2026, 53}));
}

TEST(Time, ParisFollowsDaylightSaving) {
    const sys_seconds change = sys_days(2025y / March / 30) + 1h;
    EXPECT_EQ(format_time(in_paris(change - 1s), "%H:%M:%S"), "01:59:59");
    EXPECT_EQ(format_time(in_paris(change), "%a %d %b %H:%M"), "Sun 30 Mar 03:00");
}

}  // namespace
}  // namespace kova
