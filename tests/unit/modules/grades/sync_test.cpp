#include "modules/grades/sync.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "support/test_app.hpp"

namespace kova::grades {
namespace {

constexpr std::string_view token = "0f8b3c52-6a1e-4c2d-9b7a-3e5f0a1d2c4b";
constexpr std::string_view page =
    "<table><tr><td class=a136c>Evaluation ENT210 - Unité</td></tr>"
    "<tr><td class=a145c>Examen<td>1<td class=a153c>2<td class=a157c>14</td></tr></table>";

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
    for (auto [posted, reason] : refused) {
        posted.token = token;
        const auto answer = post(test, posted);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().reason, reason);
    }
    EXPECT_EQ(synced_report(test.app, token), stored) << "the report posted first is still the one stored";
    EXPECT_EQ(*test.app.cache.get(keys::sync_sender(token)), R"({"name":"Camille","user_id":"42"})");

    EXPECT_TRUE(post(test, {.token = std::string(token), .name = std::string(max_sender_name_bytes, 'n')}))
        << "a name of the longest length is taken";
}

}  // namespace
}  // namespace kova::grades
