#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <variant>

namespace kova::emargement {

/// Why no workbook came out.
struct SheetFillError {
    /// The built-in template, or one of its entries, cannot be read.
    struct Template {};
    /// The template lacks a cell or a row that filling needs.
    struct MissingCell {
        std::string reference;
    };
    /// There is not one picture for each slot.
    struct SignatureCount {
        std::size_t images = 0;
        std::size_t lines = 0;
    };
    /// The archive cannot be written.
    struct Write {};

    std::variant<Template, MissingCell, SignatureCount, Write> cause;

    /// For the log: the name of the cause, and what it carries.
    [[nodiscard]] std::string message() const;
};

template <class Value = void>
using FillResult = std::expected<Value, SheetFillError>;

}  // namespace kova::emargement
