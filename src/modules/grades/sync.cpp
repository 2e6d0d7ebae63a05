#include "modules/grades/sync.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>

#include "cache/keys.hpp"
#include "modules/grades/posted_report.hpp"
#include "platform/json/value.hpp"
#include "platform/text.hpp"

namespace kova::grades {
namespace {

constexpr std::chrono::days sync_lifetime{400};

}  // namespace

bool is_sync_token(std::string_view text) {
    constexpr std::size_t hyphens[] = {8, 13, 18, 23};
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = std::ranges::find(hyphens, i) != std::end(hyphens);
        const char c = text[i];
        if (hyphen ? c != '-' : !(text::is_ascii_digit(c) || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void keep_sync_token(const AppState& app, std::string_view token) {
    app.cache.set_json(keys::sync_token(token), true, sync_lifetime);
}

IngestOutcome ingest_sync(const AppState& app, const SyncIngest& posted) {
    if (!is_sync_token(posted.token)) return IngestOutcome::unknown_token;
    const auto known = app.cache.get_json<bool>(keys::sync_token(posted.token));
    if (!known || !*known) return IngestOutcome::unknown_token;

    if (!posted.grades_html.empty()) {
        const auto pass = app.posted_page_reads.try_pass();
        if (!pass) return IngestOutcome::busy;
        const auto report = read_posted_report(posted.grades_html);
        if (!report) {
            return report.error() == PostedReportFailure::unreadable ? IngestOutcome::unreadable_page
                                                                     : IngestOutcome::busy;
        }
        app.cache.set_json(keys::synced_report(posted.token), *report, sync_lifetime);
    }
    if (!posted.name.empty() || !posted.user_id.empty()) {
        app.cache.set_json(keys::sync_sender(posted.token),
                           json::Object{{"name", posted.name}, {"user_id", posted.user_id}}, sync_lifetime);
    }
    return IngestOutcome::stored;
}

std::shared_ptr<const GradesReport> synced_report(const AppState& app, std::string_view token) {
    return app.cache.get_json<GradesReport>(keys::synced_report(token));
}

}  // namespace kova::grades
