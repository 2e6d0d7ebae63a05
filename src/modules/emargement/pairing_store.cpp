/*
 * Keeps which course unit a student says an event title stands for, in a list of their own and as
 * a vote in a record shared by students with the same sheet key. Reading fetches both, tallies the
 * votes and combines them with the sheet's units. Writing counts the attempt, takes the student's
 * lock, changes and saves the own list, and only then casts or withdraws the vote.
 */
#include "modules/emargement/pairing_store.hpp"

#include <span>

#include "cache/keys.hpp"
#include "core/emargement/sheet_files.hpp"
#include "core/emargement/title_match.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

constexpr log::Target logger{"kova::modules::emargement::pairing"};

constexpr auto pairing_lifetime = std::chrono::seconds(31'536'000);
constexpr auto change_window = std::chrono::seconds(3600);
constexpr std::uint64_t max_changes_per_window = 120;
constexpr std::size_t max_own_pairings = 60;
constexpr std::uint64_t max_shared_fields = 4000;
constexpr std::size_t voter_id_bytes = 12;
// Long enough for a change to be made, short enough that a crashed holder frees the student soon.
constexpr auto change_lock_lifetime = std::chrono::seconds(10);

using Pairings = std::vector<TitlePairing>;

// A failed read looks like an empty list here, which will do for reading but not as the base of a
// rewrite; `record_answer` therefore uses `try_get_json`.
Pairings own_title_pairings(const AppState& app, std::string_view user_id) {
    const auto stored = app.cache.get_json<Pairings>(keys::title_pairings(user_id));
    return stored ? *stored : Pairings();
}

Pairings apply_ue_answer(const Answer& answer, const Pairings& own) {
    const std::string_view code = text::trim(answer.code);
    // An empty code has two meanings: with `blank` set, the title is paired with the empty code,
    // which is an answer in itself; otherwise the pairing is withdrawn.
    if (code.empty()) return answer.blank ? pair_title(own, answer.title, "") : unpair_code(own, answer.title);
    return answer.typed ? pair_title_typed(own, answer.title, code) : pair_title(own, answer.title, code);
}

// A student's hand-written code stays on their own sheet, unless an administrator wrote it.
void vote(const AppState& app, std::string_view user_id, const StudentSheet& sheet, const Answer& answer) {
    const auto record = shared_ue_key(sheet);
    const auto key = normalize_title(answer.title);
    if (!record || !key) return;
    const bool shared = !answer.typed || app.config.is_admin(user_id);
    // A code that may not be shared is treated as empty, so it also deletes the vote this student
    // cast earlier for the title.
    const std::string_view code = shared ? text::trim(answer.code) : std::string_view();
    // One field for each title and voter, so a new answer replaces the old one instead of counting
    // twice.
    const std::string field = *key + '\x01' + voter_id(*record, user_id);
    if (code.empty()) {
        app.cache.hdel(*record, field);
        return;
    }
    // Withdrawals have returned above, so they work on a full record too. The student's own list
    // is already saved by now.
    if (app.cache.hlen(*record) >= max_shared_fields) {
        logger.warn("emargement: shared UE record full, answer kept for its author only");
        return;
    }
    app.cache.hset_with_ttl(*record, field, format_or_copy(code, answer.typed), pairing_lifetime);
}

}  // namespace

std::string voter_id(std::string_view record_key, std::string_view user_id) {
    std::string material(record_key);
    // The zero byte keeps the two parts distinct: without it, "ab" with "c" and "a" with "bc"
    // would give the same hash.
    material += '\0';
    material += user_id;
    return crypto::to_hex(crypto::sha256(material).substr(0, voter_id_bytes));
}

std::vector<SharedAnswer> shared_ue_record(const AppState& app, std::optional<std::string_view> key) {
    if (!key) return {};
    std::vector<AnswerEntry> entries;
    for (const auto& [field, value] : app.cache.hgetall(*key)) {
        // An entry that cannot be read is skipped, and the others still count.
        if (auto entry = read_answer_entry(field, value)) entries.push_back(std::move(*entry));
    }
    return tally_shared_answers(entries);
}

TitlePairings load_title_pairings(const AppState& app, std::string_view user_id, const StudentSheet* sheet) {
    const auto record = sheet != nullptr ? shared_ue_key(*sheet) : std::nullopt;
    TitlePairings pairings;
    // Two reads of the store, side by side.
    parallel_for(2, 2, [&](std::size_t read) {
        // Each read fills a different member, so the two need no lock.
        if (read == 0) {
            pairings.own = own_title_pairings(app, user_id);
        } else {
            pairings.shared = shared_ue_record(app, record);
        }
    });
    return pairings;
}

SheetMatching sheet_matching(const AppState& app, std::string_view user_id, const StudentSheet* sheet) {
    SheetMatching matching{.units = sheet != nullptr ? std::span(sheet->ue) : std::span<const SheetUe>(),
                           .answers = load_title_pairings(app, user_id, sheet),
                           .titles = {}};
    matching.titles = effective_pairings(matching.answers.own, matching.answers.shared, matching.units);
    return matching;
}

std::expected<Pairings, PairingRefusal> record_answer(const AppState& app, std::string_view user_id,
                                                      const StudentSheet& sheet, const Answer& answer) {
    // Counted before anything else, so attempts refused further down use up the allowance too. The
    // 121st within a window is turned away.
    if (app.cache.incr_with_ttl(keys::title_pairing_writes(user_id), change_window) > max_changes_per_window)
        return std::unexpected(PairingRefusal::too_many_changes);

    // Each change rewrites the whole list, so two at once would lose one of them.
    const auto turn = app.cache.wait_to_hold(keys::title_pairing_lock(user_id), change_lock_lifetime);
    if (!turn) return std::unexpected(PairingRefusal::unavailable);
    const std::string key = keys::title_pairings(user_id);
    // A list that cannot be read now would be overwritten by the few answers of this change.
    const auto stored = app.cache.try_get_json<Pairings>(key);
    if (!stored) return std::unexpected(PairingRefusal::unavailable);

    // The outer level tells whether the read worked, the inner one whether a list exists. A first
    // answer thus starts from an empty list.
    Pairings updated = apply_ue_answer(answer, *stored ? **stored : Pairings());
    // Tested on the result and before any write: 60 pairings pass, while a 61st leaves both the
    // list and the vote as they were.
    if (updated.size() > max_own_pairings) return std::unexpected(PairingRefusal::too_many_titles);
    if (updated.empty()) {
        app.cache.del(key);
    } else {
        app.cache.set_json(key, updated, pairing_lifetime);
    }
    // Last, so that a refused answer casts no vote. Whether the vote was stored is not reported to
    // the caller.
    vote(app, user_id, sheet, answer);
    return updated;
}

}  // namespace kova::emargement
