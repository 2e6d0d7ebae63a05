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
// Long enough for both places to change hands twice at their costliest reads, and for a student, who spends little
// and so is next in line, to be read within one.
constexpr auto max_wait_for_reading = 4 * posted_report_processor_time;
constexpr std::chrono::seconds busy_retry_after{5};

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

std::expected<void, IngestFailure> ingest_sync(const AppState& app, const SyncIngest& posted, FairGate::Ticket ticket) {
    const auto refused = [](IngestRefusal reason, std::chrono::seconds retry_after = {}) {
        return std::unexpected(IngestFailure{reason, retry_after});
    };
    if (!is_sync_token(posted.token)) return refused(IngestRefusal::unknown_token);
    const auto known = app.cache.get_json<bool>(keys::sync_token(posted.token));
    if (!known || !*known) return refused(IngestRefusal::unknown_token);
    if (posted.name.size() > max_sender_name_bytes || posted.user_id.size() > max_sender_id_bytes) {
        return refused(IngestRefusal::sender_too_long);
    }

    if (!posted.grades_html.empty()) {
        ticket.join(posted.grades_html.size());
        const auto place = ticket.wait(max_wait_for_reading);
        if (!place) {
            const bool spent = place.error().reason == FairGate::Refusal::allowance_spent;
            return refused(spent ? IngestRefusal::allowance_spent : IngestRefusal::busy, place.error().retry_after);
        }
        const auto report = read_posted_report(posted.grades_html);
        if (!report) {
            switch (report.error()) {
                case PostedReportFailure::unreadable: return refused(IngestRefusal::unreadable_page);
                case PostedReportFailure::too_large: return refused(IngestRefusal::report_too_large);
                case PostedReportFailure::not_read: return refused(IngestRefusal::busy, busy_retry_after);
            }
        }
        app.cache.set_json(keys::synced_report(posted.token), *report, sync_lifetime);
    }
    if (!posted.name.empty() || !posted.user_id.empty()) {
        app.cache.set_json(keys::sync_sender(posted.token),
                           json::Object{{"name", posted.name}, {"user_id", posted.user_id}}, sync_lifetime);
    }
    return {};
}

std::shared_ptr<const GradesReport> synced_report(const AppState& app, std::string_view token) {
    return app.cache.get_json<GradesReport>(keys::synced_report(token));
}

}  // namespace kova::grades
