#include "modules/emargement/letterhead.hpp"

#include <vector>

#include <gmock/gmock.h>

#include "modules/emargement/extraction.hpp"
#include "support/captured_log.hpp"
#include "support/deflated_pdf.hpp"

namespace kova::emargement {
namespace {

using testing::HasSubstr;
using testing::Not;

// A page that inherits its font from the page tree and whose drawing is split over two streams mid-way.
constexpr std::string_view inheriting_page = R"(%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842]
   /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >> endobj
4 0 obj << /Length 36 >> stream
BT /F1 24 Tf 100 700 Td (Bonjour) Tj
endstream endobj
5 0 obj << /Length 2 >> stream
ET
endstream endobj
trailer << /Root 1 0 R >>
%%EOF
)";

TEST(Letterhead, KeepsTheFontsThatAPageInherits) {
    const std::string stamped = stamp_letterhead(std::string(inheriting_page)).value();
    ASSERT_NE(stamped, inheriting_page);
    EXPECT_THAT(stamped, HasSubstr("/KovaHead"));
    EXPECT_THAT(stamped, HasSubstr("/KovaFoot"));
    EXPECT_EQ(pdf_to_text(stamped), "Bonjour");
}

TEST(Letterhead, GivesBackWhatItCannotStamp) {
    const CapturedLog log;
    EXPECT_EQ(stamp_letterhead("%PDF-1.4 not really"), "%PDF-1.4 not really");
    EXPECT_THAT(log.text(), HasSubstr("emargement: en-tête et pied non apposés, feuille rendue telle quelle"));
}

// A few kilobytes of Flate can stand for gigabytes of drawing, which the server would hold to stamp it.
TEST(Letterhead, RefusesPagesThatDecodePastTheLimit) {
    constexpr std::size_t limit = max_letterhead_content_bytes;
    const std::pair<std::vector<std::size_t>, bool> documents[] = {
        {{1 << 20}, true},
        {{limit / 2, limit / 4}, true},
        {{limit + 1}, false},
        {{limit / 2, limit / 2 + 1}, false},
    };
    for (const auto& [pages, stamped] : documents) {
        const std::string document = blank_pages(pages);
        ASSERT_LT(document.size(), limit / 64);
        const auto result = stamp_letterhead(document);
        EXPECT_EQ(result.has_value(), stamped) << pages.size() << " pages, the first of " << pages[0];
        if (result && stamped) {
            EXPECT_THAT(*result, HasSubstr("/KovaHead"));
        }
    }
}

// Nothing, deflated, under a predictor whose rows are 400,000,000 bytes long: a reader sets aside two rows, 763 MiB in
// all, before it decodes a byte. The child may take 512 MiB more than it starts with, so that its memory limit refuses
// this document within a moment; without that limit, the child would stamp it, or take until its clock stops it.
constexpr std::string_view wide_rows_page = R"(%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R >> endobj
4 0 obj << /Length 17 /Filter [/ASCIIHexDecode /FlateDecode]
   /DecodeParms [null << /Predictor 12 /Colors 1 /BitsPerComponent 8 /Columns 400000000 >>] >> stream
789c030000000001>
endstream endobj
trailer << /Root 1 0 R >>
%%EOF
)";

TEST(Letterhead, RefusesADocumentThatAsksForMoreMemoryThanTheChildMayTake) {
    const CapturedLog log;
    EXPECT_FALSE(stamp_letterhead(std::string(wide_rows_page)).has_value());
    EXPECT_THAT(log.text(), Not(HasSubstr("timed_out")));
}

}  // namespace
}  // namespace kova::emargement
