#include "modules/emargement/pdf_engine.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "modules/emargement/letterhead.hpp"
#include "support/deflated_pdf.hpp"
#include "support/stand_in_school.hpp"

namespace kova::emargement {
namespace {

// One page without contents and no cross-reference table, yet it must be accepted. Three quarters
// of it end inside object 3, so the cut copy has its header but neither a whole page nor a
// trailer.
constexpr std::string_view whole_pdf = R"(%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >> endobj
3 0 obj << /Type /Page /Parent 2 0 R >> endobj
trailer << /Root 1 0 R >>
%%EOF
)";

TEST(PdfEngine, AnAnswerCutShortIsNoPdf) {
    const SchoolApp<> test;
    const std::string address = test.app.config.sheet_engine_url + "/forms/libreoffice/convert";
    const std::pair<std::string_view, bool> answers[] = {
        {whole_pdf, true},
        {whole_pdf.substr(0, whole_pdf.size() * 3 / 4), false},
        {"%PDF-1.4 and nothing else", false},
    };
    for (const auto& [body, converted] : answers) {
        test.school.publish({.url = address, .method = "POST", .body = std::string(body)});
        const auto pdf = convert_to_pdf(test.app, "workbook");
        EXPECT_EQ(pdf.has_value(), converted) << body;
        if (!converted && !pdf) {
            EXPECT_EQ(pdf.error().kind, PdfEngineError::Kind::not_pdf) << body;
        }
    }
}

// A sheet is a few pages: an answer past 32 MiB, or one that decodes to more than the letterhead takes, is the
// engine's failure, and neither is held in full.
TEST(PdfEngine, AnAnswerTooLargeIsTheEnginesFailure) {
    using Kind = PdfEngineError::Kind;
    const SchoolApp<> test;
    const std::string address = test.app.config.sheet_engine_url + "/forms/libreoffice/convert";
    // A comment after the header pads the document without changing what it holds.
    const auto padded_to = [](std::size_t size) {
        std::string document(whole_pdf);
        // Offset 9 is just after the header line. The 2 taken off pays for the percent sign and
        // the newline, so the result is exactly the size asked. That size must be at least two
        // bytes more than whole_pdf, or the unsigned subtraction wraps.
        document.insert(9, "%" + std::string(size - whole_pdf.size() - 2, 'x') + "\n");
        return document;
    };
    constexpr std::size_t cap = std::size_t{32} << 20;
    // The first two bodies lie on either side of the 32 MiB cap. The third is deflated and goes
    // over by its decoded size, one byte past the letterhead's limit.
    const std::pair<std::string, std::optional<Kind>> answers[] = {
        {padded_to(cap - 1024), std::nullopt},
        {padded_to(cap + 1), Kind::too_large},
        {blank_pages({max_letterhead_content_bytes + 1}), Kind::too_large},
    };
    for (const auto& [body, failure] : answers) {
        test.school.publish({.url = address, .method = "POST", .body = body});
        const auto pdf = convert_to_pdf(test.app, "workbook");
        // Success is turned into an empty optional, so one comparison covers both the accepted
        // body and the kind of each failure.
        EXPECT_EQ(pdf ? std::nullopt : std::optional(pdf.error().kind), failure) << body.size();
    }
}

TEST(PdfEngine, RefusalsNameTheirStatusWithItsReason) {
    using Kind = PdfEngineError::Kind;
    // Only a refusal carries a status. 530 has no standard reason phrase, so its message must show
    // the placeholder and still give the number.
    const std::pair<PdfEngineError, std::string_view> errors[] = {
        {{Kind::refused, 502}, "le moteur de conversion a refusé (502 Bad Gateway)"},
        {{Kind::refused, 530}, "le moteur de conversion a refusé (530 <unknown status code>)"},
        {{Kind::not_configured}, "aucun moteur de conversion configuré"},
        {{Kind::not_pdf}, "le moteur n'a pas rendu un PDF"},
        {{Kind::too_large}, "le moteur a rendu un PDF trop lourd"},
    };
    for (const auto& [error, message] : errors) EXPECT_EQ(pdf_engine_error_message(error), message) << message;
}

}  // namespace
}  // namespace kova::emargement
