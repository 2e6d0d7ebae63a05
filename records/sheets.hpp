#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// One course-unit line of an attendance sheet.
struct SheetUe {
    std::string label;
    std::string code;

    bool operator==(const SheetUe&) const = default;
};
KOVA_RECORD(SheetUe, label, code);

/// The head of an attendance sheet.
struct SheetHeader {
    std::string last_name;
    std::string first_name;
    /// Programme and year, as in "FISE A2".
    std::string formation;
    std::string taf;
    std::string campus;
    /// The notice that begins with "IMPORTANT". Like `ue`, it is empty in a composed header.
    std::string contract;
    std::vector<SheetUe> ue;

    bool operator==(const SheetHeader&) const = default;
};
KOVA_RECORD(SheetHeader, last_name, first_name, formation, taf, campus, contract, ue);

/// A student's attendance sheet, read from Moodle or composed from their profile.
struct StudentSheet {
    SheetHeader header;
    /// The campus that the sheet's folder is named after, or the composed header's.
    std::string campus;
    /// Empty for a composed sheet.
    std::string filename;
    /// The course units that count: the header's, with missing labels looked up, or those of another sheet.
    std::vector<SheetUe> ue;
    /// Whether `ue` comes from another sheet of the same TAF.
    bool ue_shared = false;
    /// The codes in `ue` that have no label.
    std::vector<std::string> unlabelled;
    bool composed = false;

    bool operator==(const StudentSheet&) const = default;
};
KOVA_RECORD(StudentSheet, header, campus, filename, ue, ue_shared, unlabelled, composed | may_be_missing);

/// No file of the attendance course bears the student's name.
struct SheetNotPublished {
    std::string searched_name;
    /// The course's folders, in the order first met.
    std::vector<std::string> folders;

    bool operator==(const SheetNotPublished&) const = default;
};
KOVA_RECORD(SheetNotPublished, searched_name, folders);

enum class SheetProblem : std::uint8_t { not_pdf, download, no_text, header };
KOVA_ENUM(SheetProblem, not_pdf, download, no_text, header);

/// The student's file was found, but gave no sheet.
struct SheetUnreadable {
    std::string filename;
    std::string campus;
    SheetProblem reason = SheetProblem::not_pdf;

    bool operator==(const SheetUnreadable&) const = default;
};
KOVA_RECORD(SheetUnreadable, filename, campus, reason);

/// The outcome of looking for a student's sheet.
using SheetLookup = std::variant<StudentSheet, SheetNotPublished, SheetUnreadable>;
KOVA_TAGGED(SheetLookup, "status", "ready", "not_published", "unreadable");

/// A header was composed from the profile.
struct HeaderComposed {
    std::string campus;
    std::string taf;
    std::string formation;
    bool ue_shared = false;
    bool ue_empty = false;

    bool operator==(const HeaderComposed&) const = default;
};
KOVA_SORTED_RECORD(HeaderComposed, campus, taf, formation, ue_shared, ue_empty);

/// The profile does not settle every field of a header.
struct HeaderRefused {
    /// One French phrase for each such field.
    std::vector<std::string> missing;

    bool operator==(const HeaderRefused&) const = default;
};
KOVA_SORTED_RECORD(HeaderRefused, missing);

/// The profile has not been read yet.
struct NoProfile {
    bool operator==(const NoProfile&) const = default;
};
KOVA_SORTED_RECORD(NoProfile);

/// What became of composing a header for a student without a readable sheet.
using SheetStatus = std::variant<HeaderComposed, HeaderRefused, NoProfile>;
KOVA_TAGGED(SheetStatus, "status", "ready", "refused", "no_profile");

/// One week that a sheet can be drawn up for.
struct WeekCoverage {
    /// The ISO 8601 week number.
    std::uint32_t week = 0;
    /// Day/month/year.
    std::string monday;
    std::string friday;
    /// The Monday as eight digits, from which the page builds its links.
    std::string key;
    /// The events that the sheet lists, counted before rows are merged.
    std::uint64_t slots = 0;
    /// Hours and minutes, as in "20:05".
    std::string total;
    /// Whether `total` leaves out a row of unknown duration.
    bool partial = false;

    bool operator==(const WeekCoverage&) const = default;
};
KOVA_SORTED_RECORD(WeekCoverage, week, monday, friday, key, slots, total, partial);

}  // namespace kova
