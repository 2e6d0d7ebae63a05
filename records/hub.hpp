#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace kova {

/// One course unit of a student's results on the hub.
struct HubUe {
    /// The short code, derived from the full one.
    std::string code;
    std::string full_code;
    std::string name;
    double ects = 0;
    std::string semester_label;
    /// The number in `semester_label`.
    std::optional<std::uint8_t> semester;
    /// The semester's chronological index.
    std::optional<std::uint32_t> chrono;
    std::string year;
    std::string status;

    bool operator==(const HubUe&) const = default;
};
KOVA_RECORD(HubUe, code, full_code, name, ects, semester_label, semester, chrono, year, status);

/// Why an answer of the hub's results service is of no use.
struct HubResultsError {
    enum class Kind : std::uint8_t {
        not_json,
        rejected,  ///< The answer names a `status_code` other than 200.
        shape,     ///< It holds no list of results.
    };

    Kind kind = Kind::not_json;
    std::int64_t status_code = 0;

    /// For the log: "NotJson", "Rejected(403)" or "Shape".
    [[nodiscard]] std::string message() const;

    bool operator==(const HubResultsError&) const = default;
};

}  // namespace kova
