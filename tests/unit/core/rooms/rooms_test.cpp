#include "core/rooms/rooms.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/json/json.hpp"

namespace kova::rooms {
namespace {

using testing::ElementsAre;

TEST(Rooms, NumbersAreDigitsKeptAsText) {
    const std::pair<std::string_view, bool> ids[] = {{"0042", true}, {"42", true},   {"", false},
                                                     {"42a", false}, {"12b", false}, {"\u0664\u0662", false},
                                                     {" 42", false}};
    for (auto [id, valid] : ids) EXPECT_EQ(is_room_number(id), valid) << id;
}

TEST(Rooms, TimesOfAQueryAndOfADetail) {
    const std::pair<std::string_view, std::optional<std::uint32_t>> queries[] = {{"2359", 1439},
                                                                                 {"0000", 0},
                                                                                 {"0930xyz", 570},
                                                                                 {"+9+5", 545},
                                                                                 {"2400", std::nullopt},
                                                                                 {"0860", std::nullopt},
                                                                                 {"930", std::nullopt},
                                                                                 {"9:30", std::nullopt},
                                                                                 {"-930", std::nullopt},
                                                                                 {"0\xc3\xa9"
                                                                                  "0",
                                                                                  std::nullopt},
                                                                                 {"09\xc3\xa9", std::nullopt}};
    for (auto [time, minute] : queries) EXPECT_EQ(query_minute(time), minute) << time;

    const std::pair<std::string_view, std::optional<std::uint32_t>> details[] = {{"08:30", 510},
                                                                                 {"08h30", 510},
                                                                                 {"08:30:00", 510},
                                                                                 {"25:00", 1500},
                                                                                 {"8:30", std::nullopt},
                                                                                 {"08:3", std::nullopt},
                                                                                 {"08\xc3\xa9"
                                                                                  "30",
                                                                                  std::nullopt},
                                                                                 {"", std::nullopt}};
    for (auto [time, minutes] : details) EXPECT_EQ(detail_minutes(time), minutes) << time;
}

TEST(Rooms, APeriodHoldsItsStartButNotItsEnd) {
    const BusyList periods = {{480, 570}};
    const std::pair<std::uint32_t, bool> minutes[] = {{480, true}, {569, true}, {570, false}, {479, false}};
    for (auto [minute, busy] : minutes) EXPECT_EQ(is_busy_at(periods, minute), busy) << minute;
    EXPECT_FALSE(is_busy_at({}, 600));
}

TEST(Rooms, TheListGoesByLabelByteByByte) {
    EXPECT_THAT(room_list_items({{"1", "B2"}, {"2", "B10"}, {"3", "AB"}, {"4", "A"}, {"5", "B10"}}),
                ElementsAre(RoomListItem{"A", "4"}, RoomListItem{"AB", "3"}, RoomListItem{"B10", "2"},
                            RoomListItem{"B10", "5"}, RoomListItem{"B2", "1"}));
}

TEST(Rooms, OnlyReadablePositionsReachTheMap) {
    const HashPairs registry = {{"500", "KE-A000"}};
    const HashPairs positions = {
        {"500", R"( {"lat":48,"lon":-4,"more":1} )"},
        {"501", R"({"lat":48.5,"lon":-4.25})"},
        {"502", "not json"},
        {"503", R"({"lat":48})"},
        {"504", R"({"lat":"48","lon":-4})"},
        {"505", R"([48,-4])"},
        {"506", R"({"lat":48,"lon":-4} x)"},
    };
    EXPECT_THAT(room_position_items(registry, positions), ElementsAre(RoomPositionItem{"KE-A000", "500", 48.0, -4.0},
                                                                      RoomPositionItem{"501", "501", 48.5, -4.25}));
    EXPECT_EQ(json::write(room_position_items({}, {{"7", R"({"lat":48,"lon":-4})"}})),
              R"([{"code":"7","id":"7","lat":48.0,"lon":-4.0}])");
}

TEST(Rooms, PositionsStayOnTheGlobe) {
    EXPECT_EQ(position_text(90, -180), R"({"lat":90.0,"lon":-180.0})");
    EXPECT_EQ(position_text(90.0001, 0), std::nullopt);
    EXPECT_EQ(position_text(0, 180.5), std::nullopt);
    EXPECT_EQ(position_text(std::nan(""), 0), std::nullopt);
}

}  // namespace
}  // namespace kova::rooms
