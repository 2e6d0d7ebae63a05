#include "routes/sync.hpp"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gmock/gmock.h>

#include "modules/grades/posted_report.hpp"
#include "modules/grades/sync.hpp"
#include "platform/json/json.hpp"
#include "records/grades.hpp"
#include "support/test_app.hpp"

namespace kova::routes {
namespace {

using grades::posted_report_processor_time;

constexpr std::string_view token = "0f8b3c52-6a1e-4c2d-9b7a-3e5f0a1d2c4b";
constexpr std::string_view page =
    "<table><tr><td class=a136c>Evaluation ENT210 - Unité</td></tr>"
    "<tr><td class=a145c>Examen<td>1<td class=a153c>2<td class=a157c>14</td></tr></table>";

/// A student's small report, posted from `address`; `on_read` runs as the server reads the body.
Request post_from(std::string_view address, std::function<void()> on_read = [] {}) {
    std::string body = json::write(SyncIngest{.token = std::string(token), .grades_html = std::string(page)});
    return {.method = "POST",
            .path = "/api/sync/ingest",
            .peer = std::string(address),
            .body_source = [body = std::move(body), on_read = std::move(on_read)](std::size_t) {
                on_read();
                return http::Body(body);
            }};
}

Response ingest(const TestApp& test, std::string_view address) {
    Request request = post_from(address);
    return sync_ingest(test.app, request);
}

std::optional<std::chrono::seconds> retry_after_of(const Response& answer) {
    const auto header = answer.headers.get("retry-after");
    if (!header) return std::nullopt;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(header->data(), header->data() + header->size(), seconds);
    if (error != std::errc() || end != header->data() + header->size()) return std::nullopt;
    return std::chrono::seconds(seconds);
}

/// A place of the server's own reading gate, held for `client` as a read under way would hold it.
FairGate::Place reading_place(const TestApp& test, std::string_view client) {
    auto ticket = test.app.posted_page_reads.reserve(client);
    if (!ticket) throw std::logic_error("refused at once");
    ticket->join(1);
    auto place = ticket->wait(0ms);
    if (!place) throw std::logic_error("no place free");
    return std::move(*place);
}

void read_for(const TestApp& test, std::string_view client, int costliest_reads) {
    const auto place = reading_place(test, client);
    test.clock.advance(costliest_reads * posted_report_processor_time);
}

// Whoever keeps the places busy with the costliest pages holds up every student behind it, so an address may read
// for a few such pages a minute, and no more.
TEST(SyncIngest, AnAddressThatHasReadForItsMinuteIsRefusedUntilItHasPaidItBack) {
    const TestApp test;
    grades::keep_sync_token(test.app, token);
    read_for(test, "192.0.2.1", 1);
    EXPECT_EQ(ingest(test, "192.0.2.1").status, Status::no_content) << "after one of the costliest reads";

    read_for(test, "192.0.2.2", 10);
    const auto refused = ingest(test, "192.0.2.2");
    ASSERT_EQ(refused.status, Status::too_many_requests) << "after ten of the costliest reads in a row";
    const auto retry_after = retry_after_of(refused);
    ASSERT_TRUE(retry_after);
    test.clock.advance(*retry_after - 1s);
    EXPECT_EQ(ingest(test, "192.0.2.2").status, Status::too_many_requests) << "a second before the Retry-After";
    test.clock.advance(1s);
    EXPECT_EQ(ingest(test, "192.0.2.2").status, Status::no_content) << "once the Retry-After has passed";
}

// The bookmarklet shows the student that the server is busy, and the student tries again: a post must not hang on for
// long behind others' reads.
TEST(SyncIngest, APostThatFindsNoPlaceIsAnsweredBusyWithinAFewOfTheCostliestReads) {
    const TestApp test;
    grades::keep_sync_token(test.app, token);
    std::optional first(reading_place(test, "192.0.2.10"));
    std::optional second(reading_place(test, "192.0.2.11"));

    // The post queues just after its body is read; the clock moves from then on, so that all of its wait counts. It
    // moves slowly enough that a post held up on a busy machine between its body and its turn still queues early.
    std::atomic<bool> body_read = false;
    Request request = post_from("192.0.2.1", [&] { body_read = true; });
    auto answer = std::async(std::launch::async, [&] { return sync_ingest(test.app, request); });
    const auto started = test.clock.elapsed();
    const auto waited = [&] { return test.clock.elapsed() - started; };
    constexpr auto bound = 8 * posted_report_processor_time;
    while (answer.wait_for(50ms) != std::future_status::ready && waited() < bound) {
        if (body_read) test.clock.advance(posted_report_processor_time / 10);
    }
    // Past the bound the clock stands still, and a post that is still waiting then is never answered.
    const bool answered = answer.wait_for(30s) == std::future_status::ready;
    const auto answered_by = waited();
    first.reset();
    second.reset();
    const auto busy = answer.get();

    ASSERT_TRUE(answered) << "still waiting after eight of the costliest reads";
    EXPECT_EQ(busy.status, Status::service_unavailable) << busy.body;
    EXPECT_TRUE(retry_after_of(busy));
    EXPECT_GE(answered_by, 2 * posted_report_processor_time) << "long enough for both places to change hands twice";
}

}  // namespace
}  // namespace kova::routes
