#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/percent_encoding.hpp"
#include "records/directory.hpp"

/// The portal directory's results grid, read as a browser's tree: one row per person, a pager, and the hidden fields
/// that every postback sends back. A page of another shape gives nothing, but a page that the readers refused gives no
/// answer at all: it is a failed read, not a grid without rows.
namespace kova::annuaire {

using Entries = std::vector<AnnuaireEntry>;

/// What the first page of a listing says of the pages that follow.
struct GridShape {
    /// At least 1.
    std::uint64_t total_pages = 1;
    /// Whether more than half of its entries carried an address.
    bool emails_shown = false;
};

/// What a later page turned out to be. `unreadable` and `wrong_page` are the grid client's to tell.
enum class PageVerdict : std::uint8_t { usable, empty, foreign, wrong_page, unreadable };

[[nodiscard]] std::string_view verdict_name(PageVerdict verdict);

/// The people of a page, in its order, each once. Header rows, closed accounts and test accounts are left out. None for
/// a page that the readers refused.
[[nodiscard]] std::optional<Entries> parse_directory_rows(std::string_view page);
/// The highest page that the pager offers, when it is above 1.
[[nodiscard]] std::optional<std::uint64_t> extract_total_pages(std::string_view page);
/// The page that the pager marks as shown.
[[nodiscard]] std::optional<std::uint64_t> current_grid_page(std::string_view page);

[[nodiscard]] GridShape grid_shape(const Entries& entries, std::uint64_t total_pages);
/// Judges entries straight from `parse_directory_rows`, before any address was guessed.
[[nodiscard]] PageVerdict judge_page(const Entries& entries, std::optional<std::uint64_t> total_pages,
                                     const GridShape& first_page);

/// The named hidden inputs, in page order, repeats included. None for a page that the readers refused.
[[nodiscard]] std::optional<FormFields> read_hidden_fields(std::string_view page);
/// Drops the fields that the search form's own values replace.
void strip_search_fields(FormFields& fields);

/// Points every entry at our photo route and, in the staff directory, guesses the addresses that the grid leaves out.
[[nodiscard]] Entries finish_directory_entries(Entries entries, std::string_view directory_id,
                                               std::string_view mail_domain);
/// The school address that a name such as "Jean Pierre DE LA TOUR" most likely has: given words, a full stop, family
/// words. Empty when the name does not have both.
[[nodiscard]] std::string email_from_name(std::string_view name, std::string_view mail_domain);
/// Keeps the first entry of each `id_objet`, in order.
void dedup_directory_entries(Entries& entries);

/// Whether every word of `query` is found in the entry's name or address, whatever their case and accents.
[[nodiscard]] bool entry_matches(const AnnuaireEntry& entry, std::string_view query);

/// `entry_matches` for one query and many entries.
class EntryMatcher {
public:
    explicit EntryMatcher(std::string_view query);

    [[nodiscard]] bool operator()(const AnnuaireEntry& entry) const;

private:
    std::vector<std::string> words_;
};

/// The address of the photo on a person's page, as the page writes it: empty when the page shows none. None for a page
/// that the readers refused, which says nothing of the person.
[[nodiscard]] std::optional<std::string> photo_src_of_dossier(std::string_view page);

}  // namespace kova::annuaire
