#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kova {
struct AppState;
}

namespace kova::emargement {

/// Why no PDF came back.
struct PdfEngineError {
    enum class Kind : std::uint8_t { not_configured, unreachable, refused, not_pdf, too_large };

    Kind kind;
    /// The HTTP status of a refusal.
    int status = 0;
};

/// In French, for the log.
[[nodiscard]] std::string pdf_engine_error_message(const PdfEngineError& error);

/// Has the engine at `Config::sheet_engine_url` convert a workbook, and stamps the school's letterhead on the result.
/// An answer over 32 MiB, or one that the letterhead cannot stamp within its limits (stamp_letterhead), is `too_large`.
/// Nothing is tried twice.
[[nodiscard]] std::expected<std::string, PdfEngineError> convert_to_pdf(const AppState& app, std::string_view workbook);

}  // namespace kova::emargement
