#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/emargement/sheet_rows.hpp"
#include "records/events.hpp"

/// The weeks that sheets cover, and the rows that a week's events make on one.
namespace kova::emargement {

/// A school week, named everywhere by the eight digits of its Monday.
struct SheetWeek {
    /// Day/month/year.
    std::string monday;
    std::string friday;
    std::string key;
    /// The ISO 8601 week of the date that was given.
    std::int32_t year = 0;
    std::uint32_t week = 0;

    bool operator==(const SheetWeek&) const = default;
};

/// The week of eight digits that name a real day; nothing for anything else.
[[nodiscard]] std::optional<SheetWeek> week_of(std::string_view date);

/// Minutes since midnight of "8:05" or " 08 : 05 ", with hours up to 23; nothing for anything else.
[[nodiscard]] std::optional<std::int64_t> clock_minutes(std::string_view time);

/// "10/03/2025" for "20250310"; any text that is not a date stays as it is.
[[nodiscard]] std::string sheet_date_label(std::string_view date);

/// One row for each course slot, sorted by day and time, with the back-to-back events of one course merged (up to
/// half an hour apart, the gaps counted as a pause).
[[nodiscard]] std::vector<SheetSlotRow> build_slot_rows(std::span<const AgendaEvent> events);

struct SlotTotal {
    std::uint32_t minutes = 0;
    /// Some row has no duration.
    bool partial = false;

    bool operator==(const SlotTotal&) const = default;
};

[[nodiscard]] SlotTotal slot_rows_total(std::span<const SheetSlotRow> rows);

/// The key of the earliest week that some event falls in.
[[nodiscard]] std::optional<std::string> events_week(std::span<const AgendaEvent> events);

}  // namespace kova::emargement
