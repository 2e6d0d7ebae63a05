// The portal directory's result grid, page after page, and a person's own page.
#include <cstdint>
#include <stdexcept>
#include <tuple>

#include "core/annuaire/grid_page.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view page = fuzz::as_text(data, size);
    // A page without readable rows goes on as an empty list, so the steps below are tried on that
    // too.
    auto entries = annuaire::parse_directory_rows(page).value_or(annuaire::Entries{});
    const auto total = annuaire::extract_total_pages(page);
    std::ignore = annuaire::current_grid_page(page);
    // A missing total counts as one page for the shape, while `judge_page` is given the optional
    // itself and so sees that it was missing.
    const auto shape = annuaire::grid_shape(entries, total.value_or(1));
    if (shape.total_pages < 1) throw std::logic_error("a listing of no page");
    std::ignore = annuaire::judge_page(entries, total, shape);
    auto fields = annuaire::read_hidden_fields(page).value_or(FormFields{});
    annuaire::strip_search_fields(fields);
    std::ignore = annuaire::photo_src_of_dossier(page);

    // The first 64 bytes at most double as the search text; a shorter or empty page is fine for
    // `substr`.
    const annuaire::EntryMatcher matcher(page.substr(0, 64));
    for (const auto& entry : entries) {
        std::ignore = matcher(entry);
        std::ignore = annuaire::email_from_name(entry.name, "norvane.example");
    }
    // The list is moved in and replaced by the result, so duplicates are removed from the finished
    // entries.
    entries = annuaire::finish_directory_entries(std::move(entries), "staff", "norvane.example");
    annuaire::dedup_directory_entries(entries);
    return 0;
}
