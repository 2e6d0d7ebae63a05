#include "modules/annuaire/scan.hpp"

#include <cstdint>
#include <iterator>
#include <utility>

#include "cache/keys.hpp"
#include "platform/log.hpp"

namespace kova::annuaire {
namespace {

constexpr log::Target logger{"kova::modules::annuaire"};
constexpr log::Target store_logger{"kova::routes::annuaire"};

constexpr auto progress_lifetime = std::chrono::seconds(900);
constexpr auto directory_lifetime = std::chrono::days(7);
constexpr auto fresh_after_complete_scan = std::chrono::hours(6);
constexpr auto fresh_after_incomplete_scan = std::chrono::hours(1);
constexpr int retry_sweeps = 3;
// Often enough to keep the locks and the partial list alive, seldom enough not to rewrite a growing list each page.
constexpr std::uint64_t checkpoint_every = 5;

void save_scan_progress(const AppState& app, const ScanProgress* progress, const Entries& entries) {
    if (progress == nullptr) return;
    app.cache.set_json(progress->key, entries, progress_lifetime);
    for (const CacheLock* lock : progress->locks) lock->renew(progress_lifetime);
}

/// What a scan has read so far, and how it reads one more page.
struct Scan {
    /// False when the session is lost, which leaves the page to be counted by the caller.
    bool read(std::uint64_t page) {
        if (gate != nullptr) gate->yield_to_user();
        GridState current = state;
        current.hidden_fields = fields;
        auto outcome = fetch_grid_page(app, current, page, gate);
        switch (outcome.kind) {
            case PageOutcome::Kind::rows:
                std::ranges::move(outcome.entries, std::back_inserter(entries));
                if (outcome.fresh_fields) fields = std::move(*outcome.fresh_fields);
                return true;
            case PageOutcome::Kind::failed: missed.push_back(page); return true;
            case PageOutcome::Kind::session_lost: return false;
        }
        return true;
    }

    const AppState& app;
    const GridState& state;
    const PriorityHandle* gate;
    Entries entries = state.entries;
    FormFields fields = state.hidden_fields;
    std::vector<std::uint64_t> missed;
};

}  // namespace

ScanResult directory_scan(const AppState& app, const GridState& state, const PriorityHandle* gate,
                          const ScanProgress* progress) {
    const std::uint64_t total = state.shape.total_pages;
    Scan scan{.app = app, .state = state, .gate = gate};
    bool stopped = false;
    for (std::uint64_t page = 2; page <= total; ++page) {
        if (!scan.read(page)) {
            for (std::uint64_t unread = page; unread <= total; ++unread) scan.missed.push_back(unread);
            stopped = true;
            logger.warn("directory scan stopped: the VELD session is gone",
                        {{"dir", state.directory_id}, {"page_num", page}});
            break;
        }
        if (page % checkpoint_every == 0) {
            dedup_directory_entries(scan.entries);
            save_scan_progress(app, progress, scan.entries);
        }
    }
    for (int sweep = 0; sweep < retry_sweeps && !stopped && !scan.missed.empty(); ++sweep) {
        const auto pages = std::exchange(scan.missed, {});
        for (std::size_t index = 0; index < pages.size(); ++index) {
            if (!scan.read(pages[index])) {
                scan.missed.insert(scan.missed.end(), pages.begin() + static_cast<std::ptrdiff_t>(index), pages.end());
                stopped = true;
                break;
            }
        }
    }
    dedup_directory_entries(scan.entries);
    save_scan_progress(app, progress, scan.entries);
    logger.info("directory scan finished", {{"dir", state.directory_id},
                                            {"entries", scan.entries.size()},
                                            {"pages", total},
                                            {"pages_missed", scan.missed.size()}});
    return {.entries = std::move(scan.entries),
            .pages_read = total - scan.missed.size(),
            .pages_missed = scan.missed.size()};
}

void store_directory_scan(const AppState& app, std::string_view directory_id, ScanResult scan) {
    const std::string key = keys::directory(directory_id);
    const std::string partial_key = keys::directory_partial(directory_id);
    // Read, not merely tested: a copy that no longer reads back is no copy to keep, and the shared service may hold
    // one that this instance has not seen yet.
    const bool stored = app.cache.get_json<Entries>(key) != nullptr;
    const bool complete = scan.pages_missed == 0;
    if (scan.entries.empty()) {
        store_logger.warn("directory scan brought nothing back", {{"dir", directory_id}});
    } else if (complete) {
        app.cache.set_json(key, scan.entries, directory_lifetime);
        app.cache.del(partial_key);
    } else if (const auto stored_pages = stored ? app.cache.get_json<std::size_t>(partial_key) : nullptr;
               stored && (stored_pages == nullptr || *stored_pages >= scan.pages_read)) {
        store_logger.error(
            "incomplete directory scan, keeping the previous copy",
            {{"dir", directory_id}, {"pages_missed", scan.pages_missed}, {"entries", scan.entries.size()}});
    } else {
        // The mark goes first: a copy that is not whole must never be taken for one.
        app.cache.set_json(partial_key, scan.pages_read, directory_lifetime);
        app.cache.set_json(key, scan.entries, directory_lifetime);
    }
    app.cache.set_json(keys::directory_fresh(directory_id), 1,
                       complete ? fresh_after_complete_scan : fresh_after_incomplete_scan);
}

bool is_stored_directory_partial(const AppState& app, std::string_view directory_id) {
    return app.cache.exists(keys::directory_partial(directory_id));
}

void spawn_directory_refresh(const AppState& app, const UserSession& user, std::string directory_id, ScanLocks locks) {
    app.tasks.spawn("directory refresh", [&app, cookie_header = user.auth->cookie_header_str, user_id = user.user_id,
                                          directory_id = std::move(directory_id), locks = std::move(locks)]() mutable {
        const PriorityHandle gate = app.user_activity.priority_handle(user_id);
        gate.yield_to_user();
        const auto first = open_directory(app, std::move(cookie_header), directory_id, true);
        if (!first) return;
        const ScanProgress progress{keys::directory_refresh(directory_id), {&locks.directory, &locks.grid}};
        auto result = directory_scan(app, *first, &gate, &progress);
        store_directory_scan(app, directory_id, std::move(result));
        app.cache.del(progress.key);
    });
}

void spawn_directory_scan(const AppState& app, const UserSession& user, GridState first, ScanLocks locks) {
    app.tasks.spawn(
        "directory scan", [&app, user_id = user.user_id, first = std::move(first), locks = std::move(locks)] {
            const PriorityHandle gate = app.user_activity.priority_handle(user_id);
            const ScanProgress progress{keys::directory_so_far(first.directory_id), {&locks.directory, &locks.grid}};
            auto result = directory_scan(app, first, &gate, &progress);
            store_directory_scan(app, first.directory_id, std::move(result));
            app.cache.del(progress.key);
            app.cache.del(keys::directory_page_count(first.directory_id));
        });
}

}  // namespace kova::annuaire
