#include "modules/signature/stored_captures.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "cache/keys.hpp"
#include "core/signature/capture.hpp"
#include "platform/crypto.hpp"
#include "platform/log.hpp"

namespace kova::signature {
namespace {

constexpr log::Target logger{"kova::modules::signature"};

const SignatureVault* vault_of(const AppState& app) {
    return app.config.signature_vault ? &*app.config.signature_vault : nullptr;
}

CaptureBook locked_book() {
    return {.locked = true};
}

CaptureBook failed_store() {
    return {.locked = true, .store_failed = true};
}

/// Captures come by time, and those of one second by digest, so that every read lists them alike.
bool capture_order(const StoredCapture& a, const StoredCapture& b) {
    if (a.captured_at != b.captured_at) return a.captured_at < b.captured_at;
    return gesture_digest(a.capture) < gesture_digest(b.capture);
}

struct ReadRecord {
    CaptureBook book;
    bool sealed = false;
    bool sealed_with_current_key = false;
};

ReadRecord read_record(const AppState& app, const std::string& key, std::string_view user_id) {
    const auto stored = app.cache.try_get(key);
    if (!stored) {
        logger.error("signature: les tracés n'ont pas pu être lus", {{"error", stored.error().message}});
        return {.book = failed_store()};
    }
    if (!*stored) return {};
    auto record = json::read<Record>(**stored);
    if (!record) {
        logger.warn("cache: stored value could not be read back", {{"key", key}, {"error", record.error().message}});
        return {.book = locked_book()};
    }
    if (auto* list = std::get_if<CaptureList>(&*record)) return {.book = {.captures = std::move(list->captures)}};
    auto opened = open_capture_record(vault_of(app), user_id, std::get<SealedRecord>(*record));
    return {.book = std::move(opened.book), .sealed = true, .sealed_with_current_key = opened.sealed_with_current_key};
}

bool deserves_write_back(const ReadRecord& read, std::uint64_t pruned, bool has_vault) {
    if (read.book.locked) return false;
    if (read.sealed && read.sealed_with_current_key) return pruned > 0;
    // A plain record, or one sealed by an older key, is sealed again under the current key at its first read.
    if (has_vault) return pruned > 0 || !read.book.captures.empty();
    return pruned > 0;
}

void write_back(const AppState& app, const std::string& key, std::string_view user_id, const CaptureBook& book) {
    if (book.captures.empty()) {
        app.cache.del(key);
        return;
    }
    // Only while the key lives, and for what is left of its lifetime: an erase in the meantime stays an erase.
    app.cache.set_xx_keep_ttl(key, seal_capture_record(vault_of(app), user_id, book.captures));
}

}  // namespace

AddOutcome add_capture(std::vector<StoredCapture>& captures, StoredCapture capture) {
    const auto digest = gesture_digest(capture.capture);
    if (std::ranges::any_of(captures, [&](const auto& kept) { return gesture_digest(kept.capture) == digest; })) {
        return AddOutcome::accepted;
    }
    if (captures.size() >= max_captures) return AddOutcome::too_many;
    // In behind the last capture that orders before it, leaving the others as they are.
    auto place = captures.end();
    while (place != captures.begin() && capture_order(capture, *std::prev(place))) --place;
    captures.insert(place, std::move(capture));
    return AddOutcome::accepted;
}

void remove_capture(std::vector<StoredCapture>& captures, std::string_view id) {
    std::erase_if(captures, [&](const auto& kept) { return gesture_digest(kept.capture) == id; });
}

std::uint64_t prune_expired_captures(std::vector<StoredCapture>& captures, std::int64_t now) {
    return std::erase_if(captures, [&](const auto& kept) { return kept.expires_at <= now; });
}

OpenedBook open_capture_record(const SignatureVault* vault, std::string_view user_id, const SealedRecord& envelope) {
    if (!vault) {
        logger.error("signature: un tracé est sous scellé et l'instance n'a pas de clé");
        return {.book = locked_book()};
    }
    auto opened = vault->open(user_id, envelope);
    if (!opened) {
        logger.error("signature: enveloppe refusée", {{"error", opened.error().message}});
        return {.book = locked_book()};
    }
    auto list = json::read<CaptureList>(opened->plaintext);
    crypto::wipe(opened->plaintext);
    if (!list) {
        logger.error("signature: enveloppe ouverte, contenu illisible", {{"error", list.error().message}});
        return {.book = locked_book()};
    }
    return {.book = {.captures = std::move(list->captures)},
            .sealed_with_current_key = opened->sealed_with_current_key};
}

Record seal_capture_record(const SignatureVault* vault, std::string_view user_id,
                           std::span<const StoredCapture> captures) {
    CaptureList list{.captures = {captures.begin(), captures.end()}};
    if (!vault) return list;
    auto text = json::write(list);
    auto sealed = vault->seal(user_id, text);
    crypto::wipe(text);
    return sealed;
}

CaptureBook edit_stored_captures(const AppState& app, std::string_view user_id) {
    const auto key = keys::signature_trace(user_id);
    auto read = read_record(app, key, user_id);
    if (read.book.locked) return std::move(read.book);
    std::ranges::stable_sort(read.book.captures, capture_order);
    const auto pruned = prune_expired_captures(read.book.captures, app.clock.unix_seconds());
    if (deserves_write_back(read, pruned, vault_of(app) != nullptr)) write_back(app, key, user_id, read.book);
    read.book.expired = pruned;
    return std::move(read.book);
}

std::expected<void, StoreRefusal> store_captures(const AppState& app, std::string_view user_id,
                                                 const CaptureBook& book) {
    if (book.locked) return std::unexpected(StoreRefusal::no_key);
    const auto key = keys::signature_trace(user_id);
    const auto written = [&] {
        if (book.captures.empty()) return app.cache.try_del(key);
        const auto latest = std::ranges::max(book.captures, {}, &StoredCapture::expires_at).expires_at;
        const auto lifetime = std::max<std::int64_t>(latest - app.clock.unix_seconds(), 1);
        return app.cache.try_set(key, json::write(seal_capture_record(vault_of(app), user_id, book.captures)),
                                 std::chrono::seconds(lifetime));
    }();
    if (!written) {
        logger.error("signature: les tracés n'ont pas pu être écrits", {{"error", written.error().message}});
        return std::unexpected(StoreRefusal::store_failed);
    }
    return {};
}

std::optional<CacheLock> hold_captures(const AppState& app, std::string_view user_id) {
    return app.cache.wait_to_hold(keys::signature_lock(user_id));
}

CaptureBook read_stored_captures(const AppState& app, std::string_view user_id) {
    const auto turn = hold_captures(app, user_id);
    if (!turn) return failed_store();
    return edit_stored_captures(app, user_id);
}

}  // namespace kova::signature
