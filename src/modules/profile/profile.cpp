#include "modules/profile/profile.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/ical/addresses.hpp"
#include "core/profile/object_id.hpp"
#include "core/profile/record_tabs.hpp"
#include "modules/feeds/user_feed.hpp"
#include "modules/portal_requests.hpp"
#include "platform/log.hpp"
#include "platform/regex.hpp"
#include "records/sheets.hpp"

namespace kova::profile {
namespace {

constexpr log::Target logger{"kova::modules::profile"};

constexpr auto profile_lifetime = std::chrono::days(1);
// Long enough for the slowest read; a task that dies leaves the lock to run out.
constexpr auto refresh_lock_lifetime = std::chrono::minutes(2);
constexpr std::string_view application = "142";
constexpr std::string_view students = "134";

constexpr std::string_view own_record_entry =
    "/opdotnet/eplug/annuaire/accueil.aspx?IdApplication={}&TypeAcces=MaFiche&IdLien=190";
constexpr std::string_view record_by_id =
    "/OpDotNet/eplug/Annuaire/Navigation/Dossier/Dossier.aspx?IdObjet={}&IdTypeObjet=25&IdApplication={}&IdAnn={}";
constexpr std::string_view directory_frames[] = {
    "/OpDotNet/eplug/Annuaire/Accueil.aspx?IdApplication=142&TypeAcces=Utilisateur&IdLien=242&groupe=31",
    "/OpDotNet/Eplug/Annuaire/AnnTop.aspx", "/OpDotNet/Eplug/Annuaire/Navigation/OngletsNavigation.aspx",
    "/OpDotNet/Eplug/Annuaire/Navigation/NavigationBase.aspx", "/OpDotNet/Eplug/Annuaire/Navigation/Recherche.aspx"};

// Each takes the GObjet, the user's id twice and the students' directory.
constexpr std::string_view parcours_tab =
    "/OpDotNet/Eplug/FPC/Process/Annuaire/Parcours/Parcours.aspx?GObjet={}&IdObjet={}&IdTypeObjet=26&"
    "intIdUtilisateur={}&IdOnglet=63&IdAnnDos={}";
constexpr std::string_view dossier_tab =
    "/OpDotNet/eplug/Annuaire/Navigation/Dossier/NRVA_DossierEtudiant.opx?GObjet={}&IdObjet={}&IdTypeObjet=26&"
    "intIdUtilisateur={}&IdOnglet=96&IdAnnDos={}&Wizard=&1onglet=1";
constexpr std::string_view calendar_export_tab =
    "/OpDotNet/Eplug/Annuaire/Navigation/Dossier/NRVA_export_ics.opx?GObjet={}&IdObjet={}&IdTypeObjet=26&"
    "intIdUtilisateur={}&IdOnglet=153&IdAnnDos={}&Wizard=";

/// One refresh, for one student, one request after the other.
class RecordReader {
public:
    RecordReader(const AppState& app, const UserSession& user)
        : app_(app),
          user_(user),
          portal_(app, user.auth->cookie_header_str),
          gate_(app.user_activity.priority_handle(user.user_id)) {}

    /// A profile built from scratch, or none when the record or one of the tabs it needs cannot be read. Where the
    /// calendar export cannot be read, `previous` gives its address.
    [[nodiscard]] std::optional<StudentProfile> read(bool grid_in_use, const StudentProfile* previous) const {
        const std::string read_at = utc_timestamp(app_.clock.now());
        StudentProfile profile = new_profile(read_at);
        const auto gobjet = find_record_gobjet(grid_in_use);
        if (!gobjet) {
            logger.warn("profil : dossier VELD introuvable, rien lu", {{"user_id", user_.user_id}});
            return std::nullopt;
        }
        const std::string today = french_date(app_.clock.local_today());
        const auto parcours = tab(parcours_tab, *gobjet).and_then([&](const std::string& page) {
            return read_parcours_tab(page, today);
        });
        if (!parcours) {
            logger.warn("profil : onglet Parcours illisible", {{"user_id", user_.user_id}});
            return std::nullopt;
        }
        const auto dossier = tab(dossier_tab, *gobjet).and_then(read_dossier_tab);
        if (!dossier) {
            logger.warn("profil : onglet Dossier illisible", {{"user_id", user_.user_id}});
            return std::nullopt;
        }
        const auto calendar_export = tab(calendar_export_tab, *gobjet);

        offer_parcours(profile, *parcours, read_at);
        offer_dossier_fields(profile, *dossier, read_at);
        if (calendar_export) {
            profile.ics_address = ical::find_calendar_export_url(
                *calendar_export, ical::url_parent_domain(app_.school.portal_origin), user_.username);
        } else if (previous != nullptr) {
            profile.ics_address = previous->ics_address;
        }
        logger.info("profil : onglet d'export iCal lu", {{"page", calendar_export ? calendar_export->size() : 0},
                                                         {"trouvee", profile.ics_address.has_value()}});
        return profile;
    }

private:
    [[nodiscard]] std::optional<PortalPage> fetch(const std::string& address) const {
        gate_.yield_to_user();
        auto page = portal_.get(address, {.lost = LostSessionTest::body_or_op_error});
        if (!page) {
            if (page.error().is_session_lost()) logger.info("profile: the VELD session is gone, nothing read");
            return std::nullopt;
        }
        return std::move(*page);
    }

    /// The tab's text, unless the portal answered it with an error, whose page tells nothing of the student, or cut
    /// it short, which would lose the fields that come last.
    [[nodiscard]] std::optional<std::string> tab(std::string_view address, std::string_view gobjet) const {
        auto page = fetch(fmt::format(fmt::runtime(address), gobjet, user_.user_id, user_.user_id, students));
        if (!page) return std::nullopt;
        if (!page->ok()) {
            logger.info("profil : VELD a répondu par une erreur", {{"status", page->status}});
            return std::nullopt;
        }
        if (!is_whole_page(page->text)) {
            logger.info("profil : page de VELD incomplète", {{"bytes", page->text.size()}});
            return std::nullopt;
        }
        return std::move(page->text);
    }

    /// The page that names the record opens only once the directory's frameset has been, which the grid's user has
    /// done already.
    void warm_directory_frames() const {
        for (const std::string_view path : directory_frames) {
            gate_.yield_to_user();
            (void)portal_.get(path, {.lost = LostSessionTest::none});
        }
    }

    [[nodiscard]] std::optional<std::string> find_record_gobjet(bool grid_in_use) const {
        if (const auto entry = fetch(fmt::format(fmt::runtime(own_record_entry), application))) {
            if (auto gobjet = hub_object_id(entry->text, user_.user_id)) return gobjet;
        }
        if (!grid_in_use) warm_directory_frames();
        const auto record = fetch(fmt::format(fmt::runtime(record_by_id), user_.user_id, application, students));
        if (!record) return std::nullopt;
        static const Regex guid("(?i)GObjet=([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");
        const auto match = guid.find(record->text);
        if (!match) return std::nullopt;
        return std::string((*match)[1]);
    }

    const AppState& app_;
    const UserSession& user_;
    const Portal portal_;
    const PriorityHandle gate_;
};

const SheetHeader* ready_header(const std::shared_ptr<const SheetLookup>& lookup) {
    const auto* sheet = lookup ? std::get_if<StudentSheet>(lookup.get()) : nullptr;
    return sheet ? &sheet->header : nullptr;
}

/// `previous` is the profile that a refresh asked for by hand has thrown away: a failed read puts it back, so that a
/// page of the portal gone wrong never costs the student what was read before.
void refresh_profile(const AppState& app, const UserSession& user,
                     const std::shared_ptr<const StudentProfile>& previous) {
    const auto lock = app.cache.try_hold(keys::profile_lock(user.user_id), refresh_lock_lifetime);
    if (!lock) return;
    const bool grid_in_use = app.cache.exists(keys::grid_lock(user.user_id));
    auto profile = RecordReader(app, user).read(grid_in_use, previous.get());
    if (!profile) {
        if (previous) app.cache.set_json(keys::profile(user.user_id), *previous, profile_lifetime);
        return;
    }
    if (profile->ics_address) feeds::store_feed_url(app, user.user_id, *profile->ics_address);
    const auto sheet = app.cache.get_json<SheetLookup>(keys::sheet_lookup(user.user_id));
    offer_sheet_header(*profile, ready_header(sheet), profile->built_at);
    app.cache.set_json(keys::profile(user.user_id), *profile, profile_lifetime);
}

void spawn_profile_refresh(const AppState& app, const UserSession& user,
                           std::shared_ptr<const StudentProfile> previous = nullptr) {
    app.tasks.spawn("profile refresh",
                    [&app, user, previous = std::move(previous)] { refresh_profile(app, user, previous); });
}

}  // namespace

std::shared_ptr<const StudentProfile> load_profile(const AppState& app, const UserSession& user) {
    auto stored = app.cache.get_json<StudentProfile>(keys::profile(user.user_id));
    if (!stored) spawn_profile_refresh(app, user);
    return stored;
}

void reread_profile(const AppState& app, const UserSession& user) {
    auto previous = app.cache.get_json<StudentProfile>(keys::profile(user.user_id));
    app.cache.del(keys::profile(user.user_id));
    spawn_profile_refresh(app, user, std::move(previous));
}

std::string utc_timestamp(WallTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(time - seconds).count();
    std::string fraction;
    if (nanoseconds % 1'000'000 != 0) {
        fraction = fmt::format(".{:09}", nanoseconds);
        if (nanoseconds % 1000 == 0) fraction.resize(7);
    } else if (nanoseconds != 0) {
        fraction = fmt::format(".{:03}", nanoseconds / 1'000'000);
    }
    return format_time(in_utc(seconds), "%Y-%m-%dT%H:%M:%S") + fraction + "+00:00";
}

}  // namespace kova::profile
