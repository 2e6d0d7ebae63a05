// Multipart bodies that any client may post: the first line is the request's content type, the rest its body.
#include "platform/http/multipart.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const auto [content_type, body] = fuzz::two_texts(fuzz::as_text(data, size));
    std::ignore = http::header_parameter(content_type, "name");
    const std::string boundary = http::form_data_boundary(content_type).value_or("b");
    const std::string delimiter = "\r\n--" + boundary;

    http::MultipartReader reader(body, boundary);
    // Each part takes at least its delimiter from the body, so a reader that gives more parts than that loops.
    for (std::size_t parts = 0;; ++parts) {
        const auto part = reader.next();
        if (!part || !*part) break;
        if (parts > body.size() / boundary.size()) throw std::logic_error("more parts than the body can hold");
        const auto& content = (*part)->content;
        if (!content) continue;
        if (!fuzz::lies_within(*content, body)) throw std::logic_error("a part's content lies outside the body");
        if (content->find(delimiter) != std::string_view::npos) throw std::logic_error("a part runs over a delimiter");
    }
    return 0;
}
