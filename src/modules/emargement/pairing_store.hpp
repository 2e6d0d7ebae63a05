#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/emargement/pairings.hpp"
#include "records/pairing.hpp"
#include "records/sheets.hpp"
#include "state/app_state.hpp"

/// The student's answers to "which course unit is this title?", and those of the students of their campus and TAF,
/// who vote under an id that differs from one record to the next.
namespace kova::emargement {

struct TitlePairings {
    std::vector<TitlePairing> own;
    std::vector<SharedAnswer> shared;
};

/// Never fails: what cannot be read is empty. Without a sheet, nobody else's answers count.
[[nodiscard]] TitlePairings load_title_pairings(const AppState& app, std::string_view user_id,
                                                const StudentSheet* sheet);

/// What matching a student's courses starts from: the units of their sheet (none without one), their own and their
/// classmates' answers, and the titles that those answers pair with the units.
struct SheetMatching {
    std::span<const SheetUe> units;
    TitlePairings answers;
    std::vector<TitlePairing> titles;
};

/// Never fails, as `load_title_pairings`. `units` points into `sheet`, which must outlive the result.
[[nodiscard]] SheetMatching sheet_matching(const AppState& app, std::string_view user_id, const StudentSheet* sheet);

/// The tallied answers of one campus and TAF.
[[nodiscard]] std::vector<SharedAnswer> shared_ue_record(const AppState& app, std::optional<std::string_view> key);

/// 24 hexadecimal digits, the same for one student within one record only.
[[nodiscard]] std::string voter_id(std::string_view record_key, std::string_view user_id);

enum class PairingRefusal : std::uint8_t { unavailable, too_many_changes, too_many_titles };

/// Records one answer in the student's list, and as their vote. Two changes of one student are made one after the
/// other, and nothing is written when the stored list cannot be read. Returns the new list.
[[nodiscard]] std::expected<std::vector<TitlePairing>, PairingRefusal> record_answer(const AppState& app,
                                                                                     std::string_view user_id,
                                                                                     const StudentSheet& sheet,
                                                                                     const Answer& answer);

}  // namespace kova::emargement
