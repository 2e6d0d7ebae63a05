#include "modules/fiches/fiches.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "cache/keys.hpp"
#include "platform/crypto.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace kova::fiches {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr Cache::Lifetime record_lifetime = 3650 * 24h;
constexpr Cache::Lifetime flag_lifetime = 365 * 24h;
constexpr std::size_t max_title_characters = 160;
// From three flags on, a sheet is shown to its uploader alone.
constexpr std::uint64_t hiding_flags = 3;
// Long enough to write the largest file to a slow disk, and short enough that a killed holder is soon forgotten.
constexpr Cache::Lifetime file_lock_lifetime = 60s;
constexpr std::chrono::milliseconds file_lock_patience = 30s;

constexpr std::string_view unsupported = "Format non supporté (PDF, PNG, JPEG, WEBP uniquement)";

bool is_hex_digest(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](unsigned char c) { return text::is_ascii_hex(c); });
}

/// Whether `path`, resolved, lies in `root`, resolved.
bool lies_within(const fs::path& root, const fs::path& path) {
    const auto [root_end, _] = std::ranges::mismatch(root, path);
    return root_end == root.end();
}

std::expected<void, StoreFailure> write_file(const fs::path& path, std::string_view bytes) {
    const auto refused = [](std::string_view step, const std::error_code& error) {
        return std::unexpected(StoreFailure{StoreFailure::Kind::refused, std::string(step).append(error.message())});
    };
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return refused("mkdir: ", error);
    const auto written = files::replace(path, bytes, files::owner_only);
    if (!written) return refused("write: ", written.error());
    return {};
}

void list_under(const Cache& cache, const FicheMeta& fiche, std::string_view ue_code, std::string_view uploader_id) {
    cache.zadd(keys::unit_fiches(ue_code), fiche.id, fiche.upload_ts);
    cache.sadd(keys::user_fiches(uploader_id), fiche.id);
}

/// The sheet that has this content already, with its file back in place if it had gone.
std::optional<std::expected<FicheMeta, StoreFailure>> reuse(const Cache& cache, const fs::path& path,
                                                            std::string_view sha256, std::string_view bytes) {
    const auto id = cache.get_json<std::string>(keys::fiche_by_digest(sha256));
    const auto fiche = id ? load_fiche(cache, *id) : nullptr;
    if (!fiche) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        if (auto written = write_file(path, bytes); !written) return std::unexpected(std::move(written.error()));
    }
    return *fiche;
}

}  // namespace

std::optional<std::string_view> sniff_mime(std::string_view bytes) {
    if (bytes.size() < 4) return std::nullopt;
    if (bytes.size() >= 5 && bytes.starts_with("%PDF-")) return "application/pdf";
    if (bytes.starts_with("\x89PNG")) return "image/png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
    return std::nullopt;
}

std::expected<fs::path, std::string> fiche_path(const fs::path& root, std::string_view sha256) {
    if (!is_hex_digest(sha256)) return std::unexpected("invalid sha256");
    fs::path path = root / sha256.substr(0, 2) / sha256.substr(2);

    std::error_code error;
    const fs::path resolved_root = fs::canonical(root, error);
    if (error) return std::unexpected("canonicalize root: " + error.message());
    // A folder that is not made yet cannot lead anywhere.
    const fs::path resolved_folder = fs::canonical(path.parent_path(), error);
    if (error) return path;
    if (!lies_within(resolved_root, resolved_folder)) return std::unexpected("path escapes fiches root");
    return path;
}

std::string clean_title(std::string_view title) {
    std::string cleaned;
    for (const char32_t c : text::Characters(text::trim(title))) {
        if (!text::is_control(c)) text::append(cleaned, c);
    }
    return std::string(text::first_characters(cleaned, max_title_characters));
}

std::shared_ptr<const FicheMeta> load_fiche(const Cache& cache, std::string_view id) {
    return cache.get_json<FicheMeta>(keys::fiche(id));
}

std::expected<FicheMeta, StoreFailure> store_fiche(const Cache& cache, const fs::path& root, std::string_view ue_code,
                                                   std::string_view uploader_id, std::string title,
                                                   std::string_view bytes, std::int64_t now) {
    const auto mime = sniff_mime(bytes);
    if (!mime) return std::unexpected(StoreFailure{StoreFailure::Kind::refused, std::string(unsupported)});
    const std::string sha256 = crypto::to_hex(crypto::sha256(bytes));
    auto path = fiche_path(root, sha256);
    if (!path) return std::unexpected(StoreFailure{StoreFailure::Kind::refused, std::move(path.error())});

    // Two uploads of one content would otherwise make two records, and a removal could take the file of the other.
    const auto turn = cache.wait_to_hold(keys::fiche_file_lock(sha256), file_lock_lifetime, file_lock_patience);
    if (!turn) return std::unexpected(StoreFailure{StoreFailure::Kind::busy, "Réessaie dans un instant."});

    if (auto reused = reuse(cache, *path, sha256, bytes)) {
        if (*reused) list_under(cache, **reused, ue_code, uploader_id);
        return std::move(*reused);
    }
    if (auto written = write_file(*path, bytes); !written) return std::unexpected(std::move(written.error()));

    FicheMeta fiche{.id = crypto::random_uuid(),
                    .ue_code = std::string(ue_code),
                    .uploader_id = std::string(uploader_id),
                    .title = std::move(title),
                    .mime = std::string(*mime),
                    .size = bytes.size(),
                    .sha256 = sha256,
                    .upload_ts = now};
    cache.set_json(keys::fiche(fiche.id), fiche, record_lifetime);
    cache.set_json(keys::fiche_by_digest(sha256), fiche.id, record_lifetime);
    list_under(cache, fiche, ue_code, uploader_id);
    return fiche;
}

FicheListEntry list_entry(const Cache& cache, const FicheMeta& fiche, std::string_view user_id) {
    return {.id = fiche.id,
            .ue_code = fiche.ue_code,
            .title = fiche.title,
            .mime = fiche.mime,
            .size = fiche.size,
            .upload_ts = fiche.upload_ts,
            .flags = text::parse<std::uint64_t>(cache.get(keys::fiche_flags(fiche.id)).value_or("")).value_or(0),
            .mine = fiche.uploader_id == user_id};
}

std::vector<FicheListEntry> fiches_for_ue(const Cache& cache, std::string_view ue_code, std::string_view user_id) {
    std::vector<FicheListEntry> listed;
    for (const std::string& id : cache.zrevrange(keys::unit_fiches(ue_code))) {
        const auto fiche = load_fiche(cache, id);
        if (!fiche) continue;
        auto entry = list_entry(cache, *fiche, user_id);
        if (entry.flags >= hiding_flags && !entry.mine) continue;
        listed.push_back(std::move(entry));
    }
    return listed;
}

std::optional<std::string> read_fiche(const fs::path& root, const FicheMeta& fiche) {
    const auto path = fiche_path(root, fiche.sha256);
    if (!path) return std::nullopt;
    auto bytes = files::read(*path);
    return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
}

void remove_fiche(const Cache& cache, const fs::path& root, const FicheMeta& fiche) {
    cache.del(keys::fiche(fiche.id));
    cache.zrem(keys::unit_fiches(fiche.ue_code), fiche.id);
    cache.srem(keys::user_fiches(fiche.uploader_id), fiche.id);
    {
        // Without its turn, the file stays: an upload of the same content may be giving it a new record.
        const auto turn =
            cache.wait_to_hold(keys::fiche_file_lock(fiche.sha256), file_lock_lifetime, file_lock_patience);
        const auto digest_key = keys::fiche_by_digest(fiche.sha256);
        const auto owner = turn ? cache.get_json<std::string>(digest_key) : nullptr;
        if (owner && *owner == fiche.id) {
            cache.del(digest_key);
            if (const auto path = fiche_path(root, fiche.sha256)) {
                std::error_code ignored;
                fs::remove(*path, ignored);
            }
        }
    }
    cache.del(keys::fiche_flags(fiche.id));
}

bool add_fiche_flag(const Cache& cache, std::string_view id, std::string_view user_id) {
    if (!cache.set_nx_ex(keys::fiche_flag(id, user_id), flag_lifetime)) return false;
    cache.incr_with_ttl(keys::fiche_flags(id), record_lifetime);
    return true;
}

}  // namespace kova::fiches
