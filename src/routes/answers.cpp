#include "routes/answers.hpp"

#include <chrono>
#include <utility>

#include <fmt/core.h>

#include "platform/percent_encoding.hpp"
#include "platform/text.hpp"

namespace kova::routes {
namespace {

// Long enough for a store to restart or for work under way to end, short enough that nobody waits for longer.
constexpr std::chrono::seconds short_retry_after{5};

/// What can stand between the quotes of a header.
std::string quotable(std::string_view name) {
    std::string plain;
    for (const char32_t c : text::Characters(name)) {
        plain += c >= ' ' && c <= '~' && c != '"' && c != '\\' ? static_cast<char>(c) : '_';
    }
    return plain;
}

}  // namespace

Response json_text_answer(std::string json, Status status) {
    return {status, "application/json", std::move(json)};
}

Response text_answer(Status status, std::string_view message) {
    return {status, "text/plain; charset=utf-8", std::string(message)};
}

Response store_outage_answer(std::string_view message) {
    return with_store_outage_retry(text_answer(Status::service_unavailable, message));
}

Response with_store_outage_retry(Response answer) {
    return std::move(answer).with_header("retry-after", fmt::format("{}", short_retry_after.count()));
}

Response busy_answer(std::string_view message) {
    return with_store_outage_retry(text_answer(Status::service_unavailable, message));
}

Response html_answer(std::string page) {
    return {Status::ok, "text/html; charset=utf-8", std::move(page)};
}

Response redirect(std::string location) {
    return Response(Status::see_other).with_header("location", std::move(location));
}

Response attachment_answer(std::string_view content_type, std::string_view file_name, std::string bytes) {
    const std::string plain_name = quotable(file_name);
    std::string disposition = fmt::format(R"(attachment; filename="{}")", plain_name);
    if (plain_name != file_name) disposition += "; filename*=UTF-8''" + percent_encode(file_name);
    return Response(Status::ok, content_type, std::move(bytes))
        .with_header("content-disposition", std::move(disposition));
}

Response with_cache_status(Response answer, bool hit) {
    return std::move(answer).with_header("x-kova-cache", hit ? "hit" : "miss");
}

Response event_stream_answer(std::function<void(const SendEvent&)> produce) {
    Response response = Response(Status::ok, "text/event-stream", {}).with_header("cache-control", "no-cache");
    response.stream = [produce = std::move(produce)](const http::SendPiece& send) {
        produce([&send](std::string_view line) { send(fmt::format("data: {}\n\n", line)); });
    };
    return response;
}

}  // namespace kova::routes
