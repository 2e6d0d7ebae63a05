/*
 * Posts grade pages through ingest_sync and checks what is stored, what is refused, and where the
 * parsing takes place. A post first reserves a ticket from the gate, then hands it over with the
 * page. The first test shows that a refused post leaves the earlier report and sender alone. The
 * second watches the process table from one thread while another posts a heavy page, to catch the
 * reading child and its memory limit.
 */
#include "modules/grades/sync.hpp"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "modules/grades/posted_report.hpp"
#include "support/children.hpp"
#include "support/test_app.hpp"

namespace kova::grades {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view token = "0f8b3c52-6a1e-4c2d-9b7a-3e5f0a1d2c4b";
constexpr std::string_view page =
    "<table><tr><td class=a136c>Evaluation ENT210 - Unité</td></tr>"
    "<tr><td class=a145c>Examen<td>1<td class=a153c>2<td class=a157c>14</td></tr></table>";

/// How many bytes the process may map at most; the greatest number when it has no limit, or has ended.
std::uint64_t address_space_limit(const std::string& pid) {
    constexpr std::string_view name = "Max address space";
    std::ifstream limits(fmt::format("/proc/{}/limits", pid));
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with(name)) continue;
        std::uint64_t bytes = 0;
        // The first number on the line is the soft limit. The word "unlimited" does not parse as a
        // number, so the loop runs out and the greatest value is returned.
        if (std::istringstream(line.substr(name.size())) >> bytes) return bytes;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

// Each call takes a new ticket and gives it away by move. A gate that refuses throws, so it cannot
// be mistaken for a refusal by ingest_sync.
std::expected<void, IngestFailure> post(const TestApp& test, SyncIngest posted) {
    auto ticket = test.app.posted_page_reads.reserve("192.0.2.1");
    if (!ticket) throw std::logic_error("the gate refused the test's only post");
    return ingest_sync(test.app, posted, std::move(*ticket));
}

TEST(SyncIngest, APostOverABoundIsRefusedAndLeavesWhatWasStored) {
    const TestApp test;
    keep_sync_token(test.app, token);
    ASSERT_TRUE(post(
        test, {.token = std::string(token), .user_id = "42", .name = "Camille", .grades_html = std::string(page)}));
    const auto stored = synced_report(test.app, token);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->ues.size(), 1);

    const std::string too_many_units = [] {
        std::string units = "<table>";
        // Counting from 0 to 200 inclusive makes 201 units, which is enough for report_too_large.
        for (int code = 0; code <= 200; ++code)
            units += fmt::format("<tr><td class=a136c>Evaluation U{}</td></tr>", code);
        return units;
    }();
    const std::pair<SyncIngest, IngestRefusal> refused[] = {
        {{.name = std::string(max_sender_name_bytes + 1, 'n'), .grades_html = std::string(page)},
         IngestRefusal::sender_too_long},
        {{.user_id = std::string(max_sender_id_bytes + 1, '4')}, IngestRefusal::sender_too_long},
        {{.grades_html = too_many_units}, IngestRefusal::report_too_large},
    };
    // Taken by value, because the array is const and the token is filled in here.
    for (auto [posted, reason] : refused) {
        posted.token = token;
        const auto answer = post(test, posted);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().reason, reason);
    }
    EXPECT_EQ(synced_report(test.app, token), stored) << "the report posted first is still the one stored";
    // The sender is stored apart from the report, so it needs its own check: a refused post must
    // not replace the name or the id either.
    EXPECT_EQ(*test.app.cache.get(keys::sync_sender(token)), R"({"name":"Camille","user_id":"42"})");

    EXPECT_TRUE(post(test, {.token = std::string(token), .name = std::string(max_sender_name_bytes, 'n')}))
        << "a name of the longest length is taken";
}

// A parser that a page crashes, or that takes all the memory there is, must take only a child down with it.
TEST(SyncIngest, APostedPageIsReadInAChildThatMayTakeOnlySoMuchMemory) {
    const TestApp test;
    keep_sync_token(test.app, token);
    // Ten thousand units, which the child takes a moment to read.
    std::string rows;
    for (int unit = 0; unit < 10'000; ++unit) {
        rows += fmt::format(R"(<tr><td class="a136c">Evaluation U{} - Unité</td></tr>)", unit);
        rows += R"(<tr><td class="a145c">Examen<td>1<td class="a153c">2<td class="a157c">12</td></tr>)";
    }
    const SyncIngest posted{.token = std::string(token), .grades_html = fmt::format("<table>{}</table>", rows)};

    // Children that already run with this argument are noted first, so that only one started by
    // this post can count.
    const auto before = children_with(read_posted_report_argument);
    std::atomic<bool> reading = true;
    // The post runs on its own thread, since this one must be free to watch the child while it
    // lives. The atomic flag ends the watch once the post has returned.
    auto outcome = std::async(std::launch::async, [&] {
        const auto read = post(test, posted);
        reading = false;
        return read;
    });
    bool seen = false;
    bool limited = false;
    while (reading) {
        // Both flags only ever go from false to true, so one sighting of a lower limit is enough.
        // A child that ends before its limits are read yields the greatest number, which is never
        // below this process's own and so proves nothing.
        for (const pid_t child : children_with(read_posted_report_argument)) {
            if (before.contains(child)) continue;
            seen = true;
            // Until it has set its limits, the child has those of this process.
            limited = limited || address_space_limit(std::to_string(child)) < address_space_limit("self");
        }
        std::this_thread::sleep_for(1ms);
    }
    const auto read = outcome.get();
    // The refusal is expected: the page serves to keep the child busy long enough to be seen at a
    // polling interval of one millisecond.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().reason, IngestRefusal::report_too_large) << "no student has so many units";
    EXPECT_TRUE(seen) << "read by the server itself";
    EXPECT_TRUE(limited) << "read by a child that may map all it likes";
}

}  // namespace
}  // namespace kova::grades
