#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/record.hpp"

namespace kova {

/// A course title of the timetable, paired with a course-unit code.
struct TitlePairing {
    std::string title;
    std::string code;
    /// Whether the student wrote the code by hand.
    bool typed = false;

    bool operator==(const TitlePairing&) const = default;
};
KOVA_RECORD(TitlePairing, title, code, typed | may_be_missing);

/// A title whose courses have no course-unit code, with the student's pairing and that of their classmates.
struct VoteTally {
    std::string title;
    /// The normalised title. There is one tally for each.
    std::string key;
    std::uint64_t slots = 0;
    std::string code;
    /// Whether the pairing is the student's own.
    bool mine = false;
    bool typed = false;
    /// The classmates' code, or empty.
    std::string shared;
    std::uint64_t voters = 0;
    bool shared_typed = false;
    /// Whether the pairing is the student's own, or has a code.
    bool answered = false;

    bool operator==(const VoteTally&) const = default;
};
KOVA_SORTED_RECORD(VoteTally, title, key, slots, code, mine, typed, shared, voters, shared_typed, answered);

/// A student's answer for one title. Without a code it withdraws their answer, unless `blank` says that the title
/// is to have none.
struct Answer {
    std::string title;
    std::string code;
    bool blank = false;
    /// Whether the code was written by hand, not picked from the sheet.
    bool typed = false;
};
KOVA_RECORD(Answer, title, code | may_be_missing, blank | may_be_missing, typed | may_be_missing);

/// The SHA-256 of one text followed by the other, in lower-case hexadecimal.
[[nodiscard]] std::string pair_digest(std::string_view first, std::string_view second);

}  // namespace kova
