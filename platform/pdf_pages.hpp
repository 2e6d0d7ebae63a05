#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// Rewriting the pages of a PDF. This header stays within C++17, as the library behind it must be compiled so.
namespace kova::pdf {

/// A picture, added once to a document and shared by its pages.
struct Image {
    /// The name under which pages use it.
    std::string_view name;
    /// 8-bit RGB samples, row by row, compressed as one zlib stream.
    std::string_view zlib_rgb;
    unsigned width = 0;
    unsigned height = 0;
};

struct PageSize {
    double width = 0;
    double height = 0;
};

/// What goes before and after a page's own content, as content-stream text.
struct Wrapping {
    std::string before;
    std::string after;
};

/// Why `wrap_pages` gave no document.
enum class WrapFailure {
    /// It cannot be read or written, or `wrap` gave nothing.
    unreadable,
    /// Its pages' content, decoded, comes to more than the limit.
    too_large,
};

/// The document with `images` given to every page, and each page's content between the texts that `wrap` gives
/// for its size, lines apart. A page keeps the resources it inherits. `default_size` stands for a page that
/// names no usable size of its own. No more than `max_content_bytes` of the pages' content is decoded, all pages
/// together; the document's other streams that came filtered are written as they came. Meant for a child process:
/// the streams that say where the document's objects lie are decoded whole as it is opened, and a hostile document
/// may make them take any time or memory.
[[nodiscard]] std::variant<std::string, WrapFailure> wrap_pages(
    std::string_view document, const std::vector<Image>& images, PageSize default_size,
    const std::function<std::optional<Wrapping>(PageSize)>& wrap, std::size_t max_content_bytes);

}  // namespace kova::pdf
