#include "modules/emargement/letterhead.hpp"

#include <gmock/gmock.h>

#include "modules/emargement/extraction.hpp"
#include "support/captured_log.hpp"

namespace kova::emargement {
namespace {

using testing::HasSubstr;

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
    const std::string stamped = stamp_letterhead(std::string(inheriting_page));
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

}  // namespace
}  // namespace kova::emargement
