#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The letterhead is stamped in a child process of this program, so that whatever the conversion engine answers costs
/// no more than that process, which may take 512 MiB more than it starts with, and is killed after 10 s or 64 MiB of
/// output. What the server itself holds is the engine's answer and the child's.
namespace kova::emargement {

/// A converted sheet is a few pages; an answer of the engine past this is no sheet.
inline constexpr std::size_t max_engine_pdf_bytes = std::size_t{32} << 20;

/// What the pages of a converted sheet may draw, decoded, all pages together: a few pages of a workbook come to
/// some kilobytes, and more is a document that would take the server's memory to read.
inline constexpr std::size_t max_letterhead_content_bytes = std::size_t{16} << 20;

/// The argument that makes this program the child.
constexpr std::string_view stamp_letterhead_argument = "--stamp-letterhead";

/// The document with the school's logo at the top of every page and its address at the bottom, the pages' own
/// drawing shrunk to fit between them. A document that cannot be stamped is logged and given back as it came; one
/// whose pages draw more than `max_letterhead_content_bytes`, or that takes the child past its memory or time, is
/// refused, as no sheet. Any thread may call.
[[nodiscard]] std::optional<std::string> stamp_letterhead(std::string pdf);

/// The child's whole life: a PDF on standard input, the stamped document on standard output. Returns the exit code.
[[nodiscard]] int run_stamp_letterhead();

}  // namespace kova::emargement
