#pragma once

#include <optional>
#include <string>
#include <string_view>

/// A sheet's text comes out of its PDF in a child process of this program, so that a hostile document can cost no
/// more than that process, which may take 512 MiB more than it starts with, and is killed after 20 s or 8 MiB of
/// output.
namespace kova::emargement {

/// The argument that makes this program the child.
constexpr std::string_view extract_sheet_argument = "--extract-sheet";

/// The text of page 1, or nothing when the child gave none. Any thread may call.
[[nodiscard]] std::optional<std::string> extract_sheet_text(std::string_view pdf);

/// The text of page 1, in this process: for the child alone.
[[nodiscard]] std::optional<std::string> pdf_to_text(std::string_view pdf);

/// The child's whole life: a PDF on standard input, its text on standard output. Returns the exit code.
[[nodiscard]] int run_extract_sheet();

}  // namespace kova::emargement
