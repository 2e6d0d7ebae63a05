#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/http/response.hpp"
#include "platform/json/json.hpp"

namespace kova::routes {

using http::Response;
using http::Status;

/// For JSON that is text already.
[[nodiscard]] Response json_text_answer(std::string json, Status status = Status::ok);

template <class Record>
[[nodiscard]] Response json_answer(const Record& record, Status status = Status::ok) {
    return json_text_answer(json::write(record), status);
}

[[nodiscard]] Response text_answer(Status status, std::string_view message);
/// 503 while the store cannot be reached, with a short `retry-after`: a restarted store is back within seconds.
[[nodiscard]] Response store_outage_answer(std::string_view message);
/// `answer`, a 503 of its own shape for a store that cannot be reached, with that same `retry-after`.
[[nodiscard]] Response with_store_outage_retry(Response answer);
/// 503 while the server takes on no more of some work, with the same short `retry-after`.
[[nodiscard]] Response busy_answer(std::string_view message);
[[nodiscard]] Response html_answer(std::string page);
/// 303 See Other.
[[nodiscard]] Response redirect(std::string location);
/// A file to be saved. `file_name` may hold anything.
[[nodiscard]] Response attachment_answer(std::string_view content_type, std::string_view file_name, std::string bytes);

/// `answer` with the header that tells whether it came from the cache.
[[nodiscard]] Response with_cache_status(Response answer, bool hit);

/// Sends one line, which holds no line break, as an event. Lines are dropped when the page has gone.
using SendEvent = std::function<void(std::string_view line)>;

/// Server-sent events. `produce` runs after the handler has returned, so it must not refer to the request. It runs to
/// its end whether or not anybody is listening, and may block.
[[nodiscard]] Response event_stream_answer(std::function<void(const SendEvent&)> produce);

}  // namespace kova::routes
