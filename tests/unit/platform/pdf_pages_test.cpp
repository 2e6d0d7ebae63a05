#include "platform/pdf_pages.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "support/deflated_pdf.hpp"

namespace kova::pdf {
namespace {

using testing::HasSubstr;

std::string hex(std::string_view bytes) {
    std::string text;
    for (const unsigned char byte : bytes) text += fmt::format("{:02x}", byte);
    return text + ">";
}

// The writer would decode these to write them again, compressed or plain: a few kilobytes that inflate to gigabytes
// would cost it that much. They are written in hexadecimal here, which a writer that decodes them would not keep.
TEST(PdfPages, WritesTheStreamsThatCameFilteredAsTheyCame) {
    const std::pair<std::string_view, std::string> streams[] = {
        {"/Filter [/ASCIIHexDecode /FlateDecode]", hex(deflated({.fill = ' ', .fill_bytes = 4096}))},
        {"/Filter /ASCIIHexDecode", hex("no filter once decoded")},
        {"/Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode", hex("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>")},
    };
    for (const auto& [dictionary, data] : streams) {
        const std::string document = fmt::format(
            "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >> endobj\n"
            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n"
            "4 0 obj << {} /Length {} >> stream\n{}\nendstream endobj\n"
            "trailer << /Root 1 0 R >>\n%%EOF\n",
            dictionary, data.size(), data);
        const auto written = wrap_pages(
            document, {}, {595, 842}, [](PageSize) { return std::optional(Wrapping{.before = "q", .after = "Q"}); },
            1024);
        ASSERT_TRUE(std::holds_alternative<std::string>(written)) << dictionary;
        EXPECT_THAT(std::get<std::string>(written), HasSubstr(data)) << dictionary;
    }
}

}  // namespace
}  // namespace kova::pdf
