#include "platform/http/multipart.hpp"

#include "platform/text.hpp"

namespace kova::http {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view head_end = "\r\n\r\n";
// Boundaries are at most 70 characters long; a longer one cannot be delimited.
constexpr std::size_t max_boundary_size = 70;

/// Takes a quoted string, escapes undone, from the front of `text`, which begins with its opening quote. Empty when
/// it has no closing quote.
std::optional<std::string> take_quoted(std::string_view& text) {
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            text.remove_prefix(i + 1);
            return value;
        }
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    return std::nullopt;
}

/// The value of one header of a part's head.
std::optional<std::string_view> head_field(std::string_view head, std::string_view name) {
    for (const std::string_view line : text::split(head, line_end)) {
        const auto field = text::split_once(line, ":");
        if (field && text::equals_ignoring_ascii_case(text::trim(field->before), name)) {
            return text::trim(field->after, " \t");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> header_parameter(std::string_view value, std::string_view name) {
    std::string_view rest = value;
    while (true) {
        const auto separator = rest.find(';');
        if (separator == std::string_view::npos) return std::nullopt;
        rest = text::trim_start(rest.substr(separator + 1), " \t");
        // A parameter without a value is skipped.
        const auto equals = rest.substr(0, rest.find(';')).find('=');
        if (equals == std::string_view::npos) continue;
        const bool wanted = text::equals_ignoring_ascii_case(text::trim(rest.substr(0, equals), " \t"), name);
        rest = text::trim_start(rest.substr(equals + 1), " \t");
        if (rest.starts_with('"')) {
            auto quoted = take_quoted(rest);
            if (!quoted || wanted) return quoted;
        } else if (wanted) {
            return std::string(text::trim_end(text::before(rest, ";"), " \t"));
        }
    }
}

std::optional<std::string> form_data_boundary(std::string_view content_type) {
    if (text::ascii_lower(text::trim(text::before(content_type, ";"))) != "multipart/form-data") return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > max_boundary_size) return std::nullopt;
    return boundary;
}

MultipartReader::MultipartReader(std::string_view body, std::string_view boundary)
    : rest_(body), delimiter_(std::string("--").append(boundary)) {}

std::expected<std::optional<FormPart>, MultipartError> MultipartReader::next() {
    if (finished_) return std::nullopt;
    if (!started_) {
        // Whatever comes before the first delimiter is a preamble that nobody reads.
        const auto first = rest_.starts_with(delimiter_) ? 0 : rest_.find(std::string(line_end).append(delimiter_));
        if (first == std::string_view::npos) return std::unexpected(MultipartError::malformed);
        rest_.remove_prefix(first == 0 ? delimiter_.size() : first + line_end.size() + delimiter_.size());
        started_ = true;
    }
    if (rest_.starts_with("--")) {
        finished_ = true;
        return std::nullopt;
    }
    // Transport padding may follow a delimiter.
    rest_ = text::trim_start(rest_, " \t");
    if (!rest_.starts_with(line_end)) return std::unexpected(MultipartError::malformed);
    rest_.remove_prefix(line_end.size());

    // A part without headers begins with its blank line.
    const bool bare = rest_.starts_with(line_end);
    const auto head_size = bare ? 0 : rest_.find(head_end);
    if (head_size == std::string_view::npos) return std::unexpected(MultipartError::malformed);
    const std::string_view head = rest_.substr(0, head_size);
    rest_.remove_prefix(bare ? line_end.size() : head_size + head_end.size());

    FormPart part;
    if (const auto disposition = head_field(head, "content-disposition")) {
        part.name = header_parameter(*disposition, "name").value_or("");
    }
    part.content_type = head_field(head, "content-type").value_or("");

    const auto end = rest_.find(std::string(line_end).append(delimiter_));
    if (end == std::string_view::npos) {
        // Nothing can follow a part that never ends.
        rest_ = {};
        return part;
    }
    part.content = rest_.substr(0, end);
    rest_.remove_prefix(end + line_end.size() + delimiter_.size());
    return part;
}

}  // namespace kova::http
