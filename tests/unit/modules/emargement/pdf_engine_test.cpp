#include "modules/emargement/pdf_engine.hpp"

#include <gtest/gtest.h>

namespace kova::emargement {
namespace {

TEST(PdfEngine, RefusalsNameTheirStatusWithItsReason) {
    using Kind = PdfEngineError::Kind;
    const std::pair<PdfEngineError, std::string_view> errors[] = {
        {{Kind::refused, 502}, "le moteur de conversion a refusé (502 Bad Gateway)"},
        {{Kind::refused, 530}, "le moteur de conversion a refusé (530 <unknown status code>)"},
        {{Kind::not_configured}, "aucun moteur de conversion configuré"},
        {{Kind::not_pdf}, "le moteur n'a pas rendu un PDF"},
    };
    for (const auto& [error, message] : errors) EXPECT_EQ(pdf_engine_error_message(error), message) << message;
}

}  // namespace
}  // namespace kova::emargement
