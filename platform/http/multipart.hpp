#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kova::http {

/// The value of the parameter `name` in a header value such as `form-data; name="file"`, unquoted. Parameter names
/// match whatever their case.
[[nodiscard]] std::optional<std::string> header_parameter(std::string_view value, std::string_view name);
/// The boundary of a multipart/form-data content type; empty for any other type, or when it has none.
[[nodiscard]] std::optional<std::string> form_data_boundary(std::string_view content_type);

/// One part of a multipart body. Its content points into the body.
struct FormPart {
    /// From its Content-Disposition; empty when it has none.
    std::string name;
    /// Its own Content-Type, as sent; empty when it has none.
    std::string content_type;
    /// Empty when the body breaks off inside the part.
    std::optional<std::string_view> content;
};

enum class MultipartError { malformed };

/// Reads a whole multipart body part by part, without copying any content.
class MultipartReader {
public:
    /// `body` must outlive the reader and the parts that it gives.
    MultipartReader(std::string_view body, std::string_view boundary);

    /// The next part, or nothing after the last one. Fails where no part can begin: at a missing or broken delimiter
    /// or head, and after a part that was cut short.
    [[nodiscard]] std::expected<std::optional<FormPart>, MultipartError> next();

private:
    std::string_view rest_;
    std::string delimiter_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace kova::http
