/*
 * Gathers the school's course units by walking the portal's catalogue pages, and keeps the list in
 * the cache. `load_catalogue` answers from the seed or the cache when it can, and otherwise runs
 * one `Walk`, which goes from catalogue number to domains and from each domain to its units. A
 * page that fails is passed over and remembered in one flag, which later shortens the life of the
 * cached list; a lost session ends the walk at once. The start page has to be requested before the
 * others.
 */
#include "modules/catalogue/catalogue.hpp"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "modules/portal_requests.hpp"
#include "platform/log.hpp"

namespace kova::catalogue {
namespace {

constexpr log::Target logger{"kova::modules::fpc"};
constexpr auto catalogue_lifetime = 24h;
constexpr std::size_t max_domains = 12;

using Domains = std::vector<std::uint32_t>;

/// For a catalogue whose page links to none.
Domains builtin_domains(std::uint32_t number) {
    switch (number) {
        case 70: return {426, 427, 428, 429, 430, 425};
        case 159: return {495, 496, 499, 500};
        default: return {};
    }
}

/// One pass over the portal's catalogue pages, a request at a time.
class Walk {
public:
    Walk(Portal portal, PriorityHandle priority) : portal_(std::move(portal)), priority_(std::move(priority)) {}

    /// Sorted by code, each code once.
    [[nodiscard]] PortalResult<Catalogue> run();
    [[nodiscard]] bool missed_pages() const { return missed_pages_; }

private:
    [[nodiscard]] PortalResult<std::string> fpc_fetch_page(std::string_view path,
                                                           LostSessionTest lost = LostSessionTest::body);
    [[nodiscard]] PortalResult<Domains> domains_of(std::uint32_t number);
    [[nodiscard]] PortalResult<void> read_catalogue(std::uint32_t number);

    Portal portal_;
    PriorityHandle priority_;
    Catalogue entries_;
    // Once set it stays set, so it speaks for the whole walk and not for the last page.
    bool missed_pages_ = false;
};

PortalResult<Catalogue> Walk::run() {
    // Only the visit matters, so its result is dropped. A failure here still sets `missed_pages_`,
    // and the walk goes on.
    std::ignore = fpc_fetch_page(catalogue_start_path, LostSessionTest::none);
    for (const std::uint32_t number : catalogue_numbers) {
        if (const auto read = read_catalogue(number); !read) return std::unexpected(read.error());
    }
    // The sort must be stable: entries of one code then stay in reading order, and `unique` keeps
    // the first. A code listed under both 70 and 159 keeps its entry from 70.
    std::ranges::stable_sort(entries_, {}, &UeListEntry::code);
    const auto repeats = std::ranges::unique(entries_, {}, &UeListEntry::code);
    entries_.erase(repeats.begin(), repeats.end());
    return std::move(entries_);
}

// A page that does not come reads as an empty one, so that the others still count.
PortalResult<std::string> Walk::fpc_fetch_page(std::string_view path, LostSessionTest lost) {
    priority_.yield_to_user();
    auto page = portal_.get(path, {.lost = lost});
    if (!page && page.error().is_session_lost()) return std::unexpected(page.error());
    // A 404 counts as an answer and leaves the flag alone; a 503 or no reply at all sets it.
    if (!page || page->status >= 500) missed_pages_ = true;
    return page ? std::move(page->text) : std::string();
}

PortalResult<Domains> Walk::domains_of(std::uint32_t number) {
    const auto page =
        fpc_fetch_page(fmt::format("/opdotnet/eplug/fpc/Offre/Portail/catalogues.aspx?intIdCatalogue={}", number));
    if (!page) return std::unexpected(page.error());

    Domains domains = parse_domain_links(*page, number);
    // Also reached when the page failed, since that reads as a page without links. Catalogue 70
    // then falls back to six domains, while 281 has none built in and adds no units.
    if (domains.empty()) domains = builtin_domains(number);
    if (domains.empty()) logger.warn(fmt::format("FPC: aucun domaine connu pour le catalogue {}", number));
    if (domains.size() > max_domains) {
        logger.warn(fmt::format("FPC: catalogue {}, {} domaines, seuls les {} premiers sont lus", number,
                                domains.size(), max_domains));
        domains.resize(max_domains);
    }
    return domains;
}

PortalResult<void> Walk::read_catalogue(std::uint32_t number) {
    const auto domains = domains_of(number);
    if (!domains) return std::unexpected(domains.error());

    // Covers one catalogue: an element shown under two of its domains is added once. Repeats
    // between catalogues are left to `run`, which compares codes instead.
    std::set<std::string> elements;
    for (const std::uint32_t domain : *domains) {
        const auto page = fpc_fetch_page(
            fmt::format("/OpDotNet/Eplug/FPC/Offre/PaveCatalogue/resultSearch.aspx?intIdCatalogue={}&intIdDomaine={}",
                        number, domain));
        if (!page) return std::unexpected(page.error());
        for (UeListEntry& entry : parse_domain_page(*page)) {
            if (elements.insert(entry.element_id).second) entries_.push_back(std::move(entry));
        }
    }
    return {};
}

}  // namespace

PortalResult<std::shared_ptr<const Catalogue>> load_catalogue(const AppState& app, const UserSession& session,
                                                              const PriorityHandle& priority) {
    // An empty seed counts as none. Any other hides the cached list, however recent that is.
    if (const auto seed = app.cache.get_json<Catalogue>(keys::catalogue_seed); seed && !seed->empty()) {
        return std::make_shared<const Catalogue>(normalise_catalogue(*seed));
    }
    if (auto cached = app.cache.get_json<Catalogue>(keys::catalogue)) return cached;

    Walk walk(Portal(app, session), priority);
    auto found = walk.run();
    if (!found) return std::unexpected(found.error());
    if (!found->empty()) {
        // An empty result is not cached, so the next call walks again.
        app.cache.set_json(keys::catalogue, *found, walk.missed_pages() ? incomplete_lifetime : catalogue_lifetime);
    }
    // Kept apart from the list so that `load_fiche_index` can tell that units are missing, and set
    // even when the walk found nothing.
    if (walk.missed_pages()) app.cache.set_json(keys::catalogue_incomplete, true, incomplete_lifetime);
    return std::make_shared<const Catalogue>(std::move(*found));
}

}  // namespace kova::catalogue
