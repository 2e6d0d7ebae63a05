#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/emargement/fill_error.hpp"
#include "core/emargement/signature_image.hpp"

namespace kova::emargement {

/// A part that the workbook gains.
struct PackageEntry {
    std::string name;
    std::string bytes;

    bool operator==(const PackageEntry&) const = default;
};

/// The parts of a filled workbook that its signatures change, and those they add.
struct SignatureDrawing {
    std::string sheet;
    std::string sheet_relationships;
    std::string content_types;
    /// The drawing, its relationships, then one picture per image, in image order.
    std::vector<PackageEntry> entries;
};

/// The number of a relationship id, read from `position`, just after `Id="rId`, up to the next quote. Nothing when that
/// is no plain decimal number.
[[nodiscard]] std::optional<std::uint32_t> rel_id_number(std::string_view text, std::size_t position);

/// Puts one picture into the student's column of each slot row, the first being sheet row `first_row`, centred and
/// keeping its aspect, and writes in G21 that the column was signed digitally. `images` must not be empty.
[[nodiscard]] FillResult<SignatureDrawing> add_signature_drawing(std::string_view sheet,
                                                                 std::string_view sheet_relationships,
                                                                 std::string_view content_types,
                                                                 std::span<const SignatureImage> images,
                                                                 std::size_t first_row);

}  // namespace kova::emargement
