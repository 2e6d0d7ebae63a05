#pragma once

#include <cstdint>
#include <string>

namespace kova::emargement {

/// One drawn signature, for one slot of a sheet.
struct SignatureImage {
    std::string png;
    /// In pixels. Only their ratio matters to the sheet.
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const SignatureImage&) const = default;
};

}  // namespace kova::emargement
