#include "modules/annuaire/phone_directory.hpp"

#include <string>

#include "cache/keys.hpp"
#include "modules/annuaire/scan.hpp"

namespace kova::annuaire {
namespace {

constexpr auto scan_lock_lifetime = std::chrono::minutes(10);
constexpr auto list_lifetime = std::chrono::days(1);
// A list that misses pages is read again sooner, so that a session lost half-way does not show half the school all day.
constexpr auto partial_list_lifetime = std::chrono::hours(1);

void scan_for_phones(const AppState& app, std::string cookie_header, const std::string& directory_id) {
    const auto first = open_directory(app, std::move(cookie_header), directory_id, true);
    if (!first) return;
    const ScanResult result = directory_scan(app, *first, nullptr, nullptr);
    if (result.entries.empty()) return;
    app.cache.set_json(keys::phone_directory(directory_id), result.entries,
                       result.pages_missed == 0 ? list_lifetime : partial_list_lifetime);
}

}  // namespace

std::shared_ptr<const Entries> phone_directory(const AppState& app, std::string_view cookie_header,
                                               std::string_view directory_id) {
    auto stored = app.cache.get_json<Entries>(keys::phone_directory(directory_id));
    if (stored) return stored;
    // A throttle, which only expires: a scan that failed is not tried again before then.
    if (app.cache.set_nx_ex(keys::phone_directory_lock(directory_id), scan_lock_lifetime)) {
        app.tasks.spawn("phone directory scan",
                        [&app, cookie_header = std::string(cookie_header), directory_id = std::string(directory_id)] {
                            scan_for_phones(app, cookie_header, directory_id);
                        });
    }
    return nullptr;
}

}  // namespace kova::annuaire
