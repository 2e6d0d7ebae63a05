#include "modules/grades/credits.hpp"

#include <chrono>
#include <cstddef>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "core/grades/portal_pages.hpp"
#include "core/grades/report.hpp"
#include "core/hub/answers.hpp"
#include "modules/catalogue/catalogue.hpp"
#include "modules/catalogue/sheet_index.hpp"
#include "modules/portal_requests.hpp"
#include "platform/log.hpp"
#include "platform/percent_encoding.hpp"
#include "platform/tasks.hpp"
#include "platform/text.hpp"

namespace kova::grades {
namespace {

constexpr log::Target logger{"kova::modules::grades"};
constexpr std::chrono::days credits_lifetime{30};
constexpr std::size_t snippet_characters = 2000;

std::string search_path(std::string_view code, std::uint32_t catalogue) {
    return fmt::format("/OpDotNet/Eplug/FPC/Offre/PaveCatalogue/resultSearch.aspx?strRecherche={}&intIdCatalogue={}",
                       percent_encode(code), catalogue);
}

/// One unit's search through the catalogue and its sheet, which remembers whether the portal let it down: a default
/// reached that way says nothing about the unit.
class SheetLookup {
public:
    SheetLookup(const AppState& app, const std::string& cookie_header, std::string_view code)
        : portal_(app, cookie_header), code_(code) {}

    [[nodiscard]] std::optional<double> credits() {
        const auto element = find_element();
        if (!element) {
            logger.warn(fmt::format("FPC: no element ID found for {} in any catalog", code_));
            return std::nullopt;
        }
        const auto sheet = read(catalogue::course_sheet_path(*element));
        if (!sheet) return std::nullopt;
        const auto credits = sheet_credits(*sheet);
        if (!credits) {
            logger.warn(fmt::format("FPC fiche for {} (elem {}): no ECTS found. Snippet: {}", code_, *element,
                                    text::first_characters(*sheet, snippet_characters)));
        }
        return credits;
    }

    [[nodiscard]] bool portal_answered_everything() const { return !failed_; }
    [[nodiscard]] bool met_lost_session() const { return lost_session_; }

private:
    [[nodiscard]] std::optional<std::string> find_element() {
        for (const std::uint32_t catalogue : catalogue::catalogue_numbers) {
            auto page = portal_.get(search_path(code_, catalogue));
            if (!page) {
                failed_ = true;
                lost_session_ = page.error().is_session_lost();
                if (lost_session_) return std::nullopt;
                continue;
            }
            if (!page->ok()) failed_ = true;
            if (auto element = find_catalogue_element_id(page->text, code_)) {
                logger.info(fmt::format("FPC: found element ID {} for {} in catalog {}", *element, code_, catalogue));
                return element;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] std::optional<std::string> read(const std::string& path) {
        auto page = portal_.get(path);
        if (page && page->ok()) return std::move(page->text);
        failed_ = true;
        lost_session_ = !page && page.error().is_session_lost();
        const std::string why = page ? fmt::format("status {}", page->status) : page.error().message();
        logger.warn(fmt::format("FPC fiche fetch failed for {}: {}", code_, why));
        return std::nullopt;
    }

    Portal portal_;
    std::string_view code_;
    bool failed_ = false;
    bool lost_session_ = false;
};

// The catalogue lists nothing to a portal session that has not opened it.
void init_fpc_session(const AppState& app, const std::string& cookie_header) {
    (void)Portal(app, cookie_header).get(catalogue::catalogue_start_path, {.lost = LostSessionTest::none});
    logger.debug("FPC session initialized");
}

}  // namespace

double ects_for_ue(const AppState& app, const std::string& cookie_header, std::string_view code) {
    if (const auto cached = app.cache.get_json<double>(keys::unit_credits(code))) {
        logger.debug(fmt::format("ECTS cached for {}: {}", code, *cached));
        return *cached;
    }
    if (const auto known = builtin_ects(code)) {
        logger.debug(fmt::format("ECTS known for {}: {}", code, *known));
        return *known;
    }
    logger.debug(fmt::format("ECTS unknown for {}, fetching from FPC...", code));

    SheetLookup lookup(app, cookie_header, code);
    const auto found = lookup.credits();
    if (!found && lookup.met_lost_session()) {
        logger.warn(fmt::format("ECTS for {}: search hit a lost session, not caching the default", code));
        return default_credits;
    }
    if (!found && !lookup.portal_answered_everything()) {
        logger.warn(fmt::format("ECTS for {}: VELD failed a request, not caching the default", code));
        return default_credits;
    }
    const double credits = found.value_or(default_credits);
    app.cache.set_json(keys::unit_credits(code), credits, credits_lifetime);
    logger.info(fmt::format("ECTS for {}: {} (source: {})", code, credits, found ? "fiche" : "default"));
    return credits;
}

CreditMap complete_credits(const AppState& app, const UserSession& session, std::span<const std::string> codes) {
    const auto hub_units = app.cache.get_json<std::vector<HubUe>>(keys::hub_results(session.user_id));
    const auto hub = hub_units ? hub::hub_credit_map(*hub_units) : std::map<std::string, double>{};

    CreditMap credits;
    for (const std::string& code : codes) {
        if (const auto earned = hub.find(code); earned != hub.end()) {
            credits.emplace(code, earned->second);
        } else if (const auto cached = app.cache.get_json<double>(keys::unit_credits(code))) {
            credits.emplace(code, *cached);
        } else if (const auto known = builtin_ects(code)) {
            credits.emplace(code, *known);
        }
    }

    const auto missing = codes_without_credits(codes, credits);
    if (missing.empty()) return credits;
    const std::string& cookie_header = session.auth->cookie_header_str;
    init_fpc_session(app, cookie_header);
    // One request at a time for each unit, and all the units at once, as few as a report lacks.
    const auto found = parallel_map(missing, missing.size(),
                                    [&](std::string_view code) { return ects_for_ue(app, cookie_header, code); });
    for (std::size_t i = 0; i < missing.size(); ++i) credits.emplace(std::string(missing[i]), found[i]);
    return credits;
}

}  // namespace kova::grades
