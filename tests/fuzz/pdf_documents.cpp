// The attendance sheets that students share, whose first page gives their text, and the conversion engine's PDF that
// the letterhead is stamped on.
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/pdf.hpp"
#include "platform/pdf_pages.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view document = fuzz::as_text(data, size);
    std::ignore = pdf::first_page_glyphs(document);
    const std::vector<pdf::Image> none;
    std::ignore = pdf::wrap_pages(
        document, none, {595, 842},
        [](pdf::PageSize) { return std::optional<pdf::Wrapping>(pdf::Wrapping{.before = "q", .after = "Q"}); },
        std::size_t{1} << 20);
    return 0;
}
