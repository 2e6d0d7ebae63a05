#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kova::emargement {

/// One row of the sheet's course-unit block.
struct SheetUeRow {
    std::string title;
    std::string code;

    bool operator==(const SheetUeRow&) const = default;
};

/// One course slot, as the sheet prints it.
struct SheetSlotRow {
    std::string date;
    std::string ue_code;
    std::string start;
    std::string end;
    std::string teachers;
    /// Without the pause. Empty when the slot's times are unknown.
    std::optional<std::uint32_t> duration_minutes;
    std::uint32_t pause_minutes = 0;

    bool operator==(const SheetSlotRow&) const = default;
};

/// A duration as hours and minutes: "0:05", "20:30".
[[nodiscard]] std::string format_minutes(std::uint32_t minutes);

}  // namespace kova::emargement
