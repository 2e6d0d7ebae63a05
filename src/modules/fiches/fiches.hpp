#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/cache.hpp"
#include "records/fiches.hpp"

/// Course sheets that students share, filed under a course-unit code. One file holds each content, named by its
/// digest under the sheets' root, and any number of records may point at it. Any thread may call.
namespace kova::fiches {

/// Files larger than this are refused.
constexpr std::size_t max_fiche_bytes = std::size_t{30} << 20;

/// "application/pdf", "image/png", "image/jpeg" or "image/webp", from the first bytes alone.
[[nodiscard]] std::optional<std::string_view> sniff_mime(std::string_view bytes);
/// Where the content with this digest lies under `root`, or why it may not: "invalid sha256", "canonicalize root: "
/// with the system's text, or "path escapes fiches root".
[[nodiscard]] std::expected<std::filesystem::path, std::string> fiche_path(const std::filesystem::path& root,
                                                                           std::string_view sha256);
/// The title as it is kept: trimmed, without control characters, at most 160 characters. Empty when nothing is left.
[[nodiscard]] std::string clean_title(std::string_view title);

/// Null when there is no such sheet. `id` is not checked.
[[nodiscard]] std::shared_ptr<const FicheMeta> load_fiche(const Cache& cache, std::string_view id);

/// Why a sheet was not stored: the message is for the student.
struct StoreFailure {
    enum class Kind {
        refused,
        /// Another request holds that content for too long.
        busy,
    };
    Kind kind;
    std::string message;
};

/// Stores a sheet for `ue_code`, which is normalised, or reuses the one that has the same content. The file is written
/// beside its final name and moved into place, and requests that store or remove one content take turns.
[[nodiscard]] std::expected<FicheMeta, StoreFailure> store_fiche(const Cache& cache, const std::filesystem::path& root,
                                                                 std::string_view ue_code, std::string_view uploader_id,
                                                                 std::string title, std::string_view bytes,
                                                                 std::int64_t now);

/// The sheet as `user_id` sees it listed: its flags, and whether they uploaded it, but not who did.
[[nodiscard]] FicheListEntry list_entry(const Cache& cache, const FicheMeta& fiche, std::string_view user_id);

/// Newest first, without those that three users have flagged unless `user_id` uploaded them.
[[nodiscard]] std::vector<FicheListEntry> fiches_for_ue(const Cache& cache, std::string_view ue_code,
                                                        std::string_view user_id);

/// The file's bytes; empty when it cannot be read.
[[nodiscard]] std::optional<std::string> read_fiche(const std::filesystem::path& root, const FicheMeta& fiche);

/// Removes the record, its list entries and its flags, then the file when no later record took over its content.
void remove_fiche(const Cache& cache, const std::filesystem::path& root, const FicheMeta& fiche);

/// Counts `user_id` once against the sheet. True when this call counted.
bool add_fiche_flag(const Cache& cache, std::string_view id, std::string_view user_id);

}  // namespace kova::fiches
