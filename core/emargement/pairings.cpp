/*
 * Settles which unit code each course title gets, from the student's own pairings, the classmates'
 * votes and the sheet. Titles are compared by their normalized key and codes by their folded form,
 * and a pairing counts only once `resolve_pairing_code` accepts it against the current sheet.
 * Stored votes are read one by one, tallied into one answer per title, and merged behind the
 * student's own answers by `effective_pairings`. The resolved codes then fill the events, the list
 * of titles still to be answered, and the extra rows of the sheet's unit block.
 */
#include "core/emargement/pairings.hpp"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include <fmt/core.h>

#include "core/catalogue/unit_codes.hpp"
#include "core/emargement/title_match.hpp"
#include "core/emargement/weeks.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

constexpr std::string_view typed_label = "code saisi hors feuille de scolarité";

// For comparison only: results carry the code as the sheet, the parser or the voters spell it, not
// this folded form.
std::string code_key(std::string_view code) {
    return fold_text(code);
}

std::vector<TitlePairing> with_pairing(std::span<const TitlePairing> pairings, std::string_view title,
                                       std::string_view code, bool typed) {
    // A title that has no key could not be found again, so the pairings come back unchanged.
    if (!normalize_title(title)) return {pairings.begin(), pairings.end()};
    // Removing the old answers first leaves one pairing for this key, at the end of the list.
    auto paired = unpair_code(pairings, title);
    paired.push_back({std::string(text::trim(title)), std::string(text::trim(code)), typed});
    return paired;
}

// Title key to code and whether it was typed; the last pairing of a key wins.
std::map<std::string, ResolvedPairing> resolved_pairings(std::span<const TitlePairing> pairings,
                                                         std::span<const SheetUe> sheet) {
    std::map<std::string, ResolvedPairing> resolved;
    for (const TitlePairing& pairing : pairings) {
        // A pairing that does not resolve is skipped, so it does not displace an earlier one of
        // the same key that did.
        if (auto entry = resolve_pairing_code(pairing, sheet)) resolved.insert_or_assign(entry->key, std::move(*entry));
    }
    return resolved;
}

std::vector<TitlePairing> answers_as_pairings(std::span<const SharedAnswer> shared) {
    std::vector<TitlePairing> pairings;
    pairings.reserve(shared.size());
    for (const SharedAnswer& answer : shared) pairings.push_back({answer.title, answer.code, answer.typed});
    return pairings;
}

bool has_sheet_code(std::span<const SheetUe> sheet) {
    return std::ranges::any_of(sheet, [](const SheetUe& line) { return !text::trim(line.code).empty(); });
}

// False sorts before true, so unanswered titles lead. The count is negated to put frequent titles
// first: 3 slots become -3, which sorts before -1. The key settles what remains, and makes the
// order independent of the events' order.
bool answered_before(const VoteTally& a, const VoteTally& b) {
    return std::tuple(a.answered, -static_cast<std::int64_t>(a.slots), std::string_view(a.key)) <
           std::tuple(b.answered, -static_cast<std::int64_t>(b.slots), std::string_view(b.key));
}

}  // namespace

std::vector<TitlePairing> pair_title(std::span<const TitlePairing> pairings, std::string_view title,
                                     std::string_view code) {
    return with_pairing(pairings, title, code, false);
}

std::vector<TitlePairing> pair_title_typed(std::span<const TitlePairing> pairings, std::string_view title,
                                           std::string_view code) {
    return with_pairing(pairings, title, code, true);
}

std::vector<TitlePairing> unpair_code(std::span<const TitlePairing> pairings, std::string_view title) {
    const auto key = normalize_title(title);
    std::vector<TitlePairing> kept;
    // When `title` itself has no key, everything is kept; otherwise pairings whose own title has
    // no key would compare equal to it and be dropped.
    std::ranges::copy_if(pairings, std::back_inserter(kept),
                         [&](const TitlePairing& pairing) { return !key || normalize_title(pairing.title) != key; });
    return kept;
}

std::optional<ResolvedPairing> resolve_pairing_code(const TitlePairing& pairing, std::span<const SheetUe> sheet) {
    auto key = normalize_title(pairing.title);
    if (!key) return std::nullopt;
    const std::string wanted = code_key(pairing.code);
    if (!wanted.empty()) {
        for (const SheetUe& line : sheet) {
            const std::string_view code = text::trim(line.code);
            // The sheet's spelling replaces the pairing's, and the result is not marked as typed
            // even if the student wrote the code by hand: the sheet now lists it.
            if (code_key(code) == wanted) return ResolvedPairing{std::move(*key), std::string(code), false};
        }
    }
    // A code picked from the sheet counts only while the sheet still lists it.
    if (!pairing.typed) return std::nullopt;
    // Reached by typed codes that the sheet lacks; they stand only if they parse as a unit code,
    // and in the form that the parser returns.
    auto code = catalogue::parse_ue_code(pairing.code);
    if (!code) return std::nullopt;
    return ResolvedPairing{std::move(*key), std::move(*code), true};
}

std::map<std::string, std::string> pairing_codes(std::span<const TitlePairing> pairings,
                                                 std::span<const SheetUe> sheet) {
    std::map<std::string, std::string> codes;
    for (auto& [key, entry] : resolved_pairings(pairings, sheet)) codes.emplace(key, std::move(entry.code));
    return codes;
}

std::set<std::string> own_answer_keys(std::span<const TitlePairing> pairings, std::span<const SheetUe> sheet) {
    const auto codes = pairing_codes(pairings, sheet);
    std::set<std::string> answered;
    for (const TitlePairing& pairing : pairings) {
        auto key = normalize_title(pairing.title);
        // A blank code is the answer "this title has no unit" and counts. A code that no longer
        // resolves does not count, which lets the classmates' answer in again.
        if (key && (text::trim(pairing.code).empty() || codes.contains(*key))) answered.insert(std::move(*key));
    }
    return answered;
}

std::string format_or_copy(std::string_view code, bool typed) {
    return typed ? "~" + std::string(code) : std::string(code);
}

std::optional<AnswerEntry> read_answer_entry(std::string_view field, std::string_view value) {
    const auto halves = text::split_once(field, "\x01");
    if (!halves) return std::nullopt;
    // Undoes `format_or_copy`: "~X" gives the code "X" marked as typed, and only the first "~" is
    // removed.
    const bool typed = value.starts_with('~');
    if (typed) value.remove_prefix(1);
    return AnswerEntry{std::string(halves->before), std::string(value), std::string(halves->after), typed};
}

std::vector<SharedAnswer> tally_shared_answers(std::span<const AnswerEntry> entries) {
    struct Candidate {
        std::string shown;
        bool typed = false;
        // Views into the entries, which outlive this tally. Being a set, it counts a voter once
        // per code however many entries repeat the vote.
        std::set<std::string_view> voters;
    };
    std::map<std::string, std::map<std::string, Candidate>> tally;
    for (const AnswerEntry& entry : entries) {
        const auto key = normalize_title(entry.title);
        const std::string_view code = text::trim(entry.code);
        if (!key || code.empty()) continue;
        // Skipping unusable entries before `tally[*key]` matters: each key in the tally then has
        // at least one candidate, so `ranked[0]` below exists.
        auto [place, fresh] = tally[*key].try_emplace(code_key(code), Candidate{std::string(code), false, {}});
        Candidate& candidate = place->second;
        // Of the forms of one code, the smallest is shown, whatever the order of the entries.
        if (code < candidate.shown) candidate.shown = code;
        // One handwritten vote is enough to mark the code as typed.
        candidate.typed = candidate.typed || entry.typed;
        candidate.voters.insert(entry.voter);
    }

    std::vector<SharedAnswer> answers;
    for (const auto& [key, candidates] : tally) {
        std::vector<const Candidate*> ranked;
        for (const auto& [folded, candidate] : candidates) ranked.push_back(&candidate);
        // `b` and `a` are swapped in the first place only, so more voters come first while equal
        // counts fall back to the smaller shown code.
        std::ranges::stable_sort(ranked, [](const Candidate* a, const Candidate* b) {
            return std::tuple(b->voters.size(), std::string_view(a->shown)) <
                   std::tuple(a->voters.size(), std::string_view(b->shown));
        });
        // With 3, 3 and 1 voters the title gets no answer; with 3, 2 and 2 the first code wins,
        // since only a tie at the top matters.
        if (ranked.size() >= 2 && ranked[1]->voters.size() == ranked[0]->voters.size()) continue;
        answers.push_back({key, ranked[0]->shown, ranked[0]->voters.size(), ranked[0]->typed});
    }
    return answers;
}

std::vector<TitlePairing> effective_pairings(std::span<const TitlePairing> own, std::span<const SharedAnswer> shared,
                                             std::span<const SheetUe> sheet) {
    // Includes titles answered with a blank code, so a classmate's code does not override the
    // student's "no unit".
    const auto answered = own_answer_keys(own, sheet);
    std::vector<TitlePairing> effective(own.begin(), own.end());
    for (const SharedAnswer& answer : shared) {
        const auto key = normalize_title(answer.title);
        if (key && !answered.contains(*key)) effective.push_back({answer.title, answer.code, answer.typed});
    }
    return effective;
}

std::vector<AgendaEvent> assign_event_ues(std::span<const AgendaEvent> events, std::span<const SheetUe> sheet,
                                          std::span<const TitlePairing> pairings) {
    auto matched = match_event_codes(events, sheet);
    const auto codes = pairing_codes(pairings, sheet);
    if (codes.empty()) return matched;
    for (AgendaEvent& event : matched) {
        const auto key = normalize_title(event.title);
        if (!key) continue;
        // Overwrites a code that the sheet match already gave: a resolved pairing takes
        // precedence.
        if (const auto found = codes.find(*key); found != codes.end()) event.ue_code = found->second;
    }
    return matched;
}

std::vector<VoteTally> match_sheet_ues(std::span<const AgendaEvent> events, std::span<const SheetUe> sheet,
                                       std::span<const TitlePairing> own, std::span<const SharedAnswer> shared,
                                       std::optional<std::string_view> week_key) {
    // A sheet without codes offers nothing to choose from, so no title is asked about.
    if (!has_sheet_code(sheet)) return {};
    const auto answered = own_answer_keys(own, sheet);
    const auto mine = resolved_pairings(effective_pairings(own, shared, sheet), sheet);
    const auto shared_codes = pairing_codes(answers_as_pairings(shared), sheet);

    std::vector<VoteTally> rows;
    std::set<std::string> outside;
    for (const AgendaEvent& event : match_event_codes(events, sheet)) {
        auto key = normalize_title(event.title);
        if (!key || !text::trim(event.ue_code).empty()) continue;
        const auto week = week_of(event.date);
        // Without a week key, or for a date that gives no week, the course counts as outside. This
        // must copy the key before the row below moves it away.
        if (!week_key || !week || week->key != *week_key) outside.insert(*key);
        // Rows are created in the events' order, so a row shows the title as its first uncoded
        // event spells it.
        const auto row = std::ranges::find(rows, *key, &VoteTally::key);
        if (row != rows.end()) {
            ++row->slots;
        } else {
            rows.push_back({.title = std::string(text::trim(event.title)), .key = std::move(*key), .slots = 1});
        }
    }
    std::erase_if(rows, [&](const VoteTally& row) { return !outside.contains(row.key); });

    for (VoteTally& row : rows) {
        if (const auto found = mine.find(row.key); found != mine.end()) {
            row.code = found->second.code;
            row.typed = found->second.typed;
        }
        row.mine = answered.contains(row.key);
        const auto answer =
            std::ranges::find_if(shared, [&](const SharedAnswer& a) { return normalize_title(a.title) == row.key; });
        // The classmates' answer is shown only if its code resolves on this sheet; its voters and
        // typed mark come from the answer itself.
        if (const auto code = shared_codes.find(row.key); code != shared_codes.end() && answer != shared.end()) {
            row.shared = code->second;
            row.voters = answer->voters;
            row.shared_typed = answer->typed;
        }
        // Must be set before the sort below, which reads it. A title answered with "no unit" is
        // answered although its code is empty.
        row.answered = row.mine || !row.code.empty();
    }
    std::ranges::stable_sort(rows, answered_before);
    return rows;
}

std::vector<SheetUe> ue_block_rows(std::span<const SheetUe> sheet, std::span<const AgendaEvent> events,
                                   std::span<const TitlePairing> pairings) {
    std::set<std::string> sheet_codes;
    for (const SheetUe& line : sheet) {
        if (std::string key = code_key(text::trim(line.code)); !key.empty()) sheet_codes.insert(std::move(key));
    }
    std::map<std::string, std::string> typed_codes;
    for (const auto& [title, entry] : resolved_pairings(pairings, sheet)) {
        // Holds only codes absent from the sheet, since a typed code that the sheet lists resolves
        // as not typed.
        if (entry.typed) typed_codes.insert_or_assign(code_key(entry.code), entry.code);
    }

    std::vector<SheetUe> block(sheet.begin(), sheet.end());
    std::set<std::string> seen;
    for (const AgendaEvent& event : events) {
        const std::string key = code_key(text::trim(event.ue_code));
        // `seen` is tested last and records the key as it does so; later events with the same code
        // add no second row, and the first one's title labels it.
        if (key.empty() || sheet_codes.contains(key) || !seen.insert(key).second) continue;
        const auto typed = typed_codes.find(key);
        // A code that no typed pairing accounts for gets no row.
        if (typed == typed_codes.end()) continue;
        const std::string_view title = text::trim(event.title);
        std::string label = title.empty() ? std::string(typed_label) : fmt::format("{} ({})", title, typed_label);
        block.push_back({std::move(label), typed->second});
    }
    return block;
}

}  // namespace kova::emargement
