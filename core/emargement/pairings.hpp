#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/events.hpp"
#include "records/pairing.hpp"
#include "records/sheets.hpp"

/// A student's answers to "which course unit is this course?", their classmates', and how both give a week's events
/// their codes. Maps and sets are ordered by the bytes of their keys, and callers rely on that order.
namespace kova::emargement {

/// The classmates' answer for one title key.
struct SharedAnswer {
    std::string title;
    std::string code;
    std::uint64_t voters = 0;
    /// Some of them wrote the code by hand.
    bool typed = false;

    bool operator==(const SharedAnswer&) const = default;
};

/// One stored answer of a classmate, read from its hash field (title, 0x01, voter) and value ("~" for a typed code).
struct AnswerEntry {
    std::string title;
    std::string code;
    std::string voter;
    bool typed = false;
};

/// Copies of `pairings` in which `title` has `code` as its last answer.
[[nodiscard]] std::vector<TitlePairing> pair_title(std::span<const TitlePairing> pairings, std::string_view title,
                                                   std::string_view code);
[[nodiscard]] std::vector<TitlePairing> pair_title_typed(std::span<const TitlePairing> pairings, std::string_view title,
                                                         std::string_view code);
/// Copies of `pairings` without any answer for a title of the same key.
[[nodiscard]] std::vector<TitlePairing> unpair_code(std::span<const TitlePairing> pairings, std::string_view title);

struct ResolvedPairing {
    std::string key;
    std::string code;
    bool typed = false;

    bool operator==(const ResolvedPairing&) const = default;
};

/// The code that a pairing gives its title on this sheet: a sheet code as the sheet prints it, or a valid typed code.
[[nodiscard]] std::optional<ResolvedPairing> resolve_pairing_code(const TitlePairing& pairing,
                                                                  std::span<const SheetUe> sheet);

/// Title key to code, the last pairing of a key winning.
[[nodiscard]] std::map<std::string, std::string> pairing_codes(std::span<const TitlePairing> pairings,
                                                               std::span<const SheetUe> sheet);

/// The titles answered: with a code that resolves, or with the answer that they have none.
[[nodiscard]] std::set<std::string> own_answer_keys(std::span<const TitlePairing> pairings,
                                                    std::span<const SheetUe> sheet);

/// How a shared answer stores its code: behind a "~" when it was written by hand. `read_answer_entry` reads it back.
[[nodiscard]] std::string format_or_copy(std::string_view code, bool typed);
[[nodiscard]] std::optional<AnswerEntry> read_answer_entry(std::string_view field, std::string_view value);

/// At most one answer for each title key, in key order: the code of the most voters, none on a tie at the top.
[[nodiscard]] std::vector<SharedAnswer> tally_shared_answers(std::span<const AnswerEntry> entries);

/// The student's own pairings, then the classmates' answers for the titles that the student has not answered.
[[nodiscard]] std::vector<TitlePairing> effective_pairings(std::span<const TitlePairing> own,
                                                           std::span<const SharedAnswer> shared,
                                                           std::span<const SheetUe> sheet);

/// The events with the codes that the sheet and then the pairings give them.
[[nodiscard]] std::vector<AgendaEvent> assign_event_ues(std::span<const AgendaEvent> events,
                                                        std::span<const SheetUe> sheet,
                                                        std::span<const TitlePairing> pairings);

/// The titles whose courses still lack a code, those with no answer first, then the most frequent. With a week key,
/// a title whose uncoded courses all fall in that week is left out.
[[nodiscard]] std::vector<VoteTally> match_sheet_ues(std::span<const AgendaEvent> events,
                                                     std::span<const SheetUe> sheet, std::span<const TitlePairing> own,
                                                     std::span<const SharedAnswer> shared,
                                                     std::optional<std::string_view> week_key);

/// The sheet's course units, then each code written by hand that some event carries, once.
[[nodiscard]] std::vector<SheetUe> ue_block_rows(std::span<const SheetUe> sheet, std::span<const AgendaEvent> events,
                                                 std::span<const TitlePairing> pairings);

}  // namespace kova::emargement
