/*
 * Builds the school's addresses from settings, with a default for each one that is unset or blank.
 * `from_env` fills in an origin, host or template first and then works out the fields that depend
 * on it, so a derived host, entity id or tile origin follows an overridden setting. That order
 * must be kept, since each derived field reads one already stored in the same object. Settings
 * that cannot be used do not raise an error here: a bad address is carried along and a bad map
 * centre is passed over.
 */
#include "state/school.hpp"

#include <cmath>
#include <utility>

#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova {
namespace {

/// An address that does not parse is kept, so that requests to it fail instead of going to another school.
std::string origin_of(const std::string& address) {
    const auto url = Url::parse(address);
    return url && !url->host().empty() ? url->origin() : address;
}

std::string host_of(std::string_view origin) {
    const auto url = Url::parse(origin);
    return url ? url->host() : "";
}

std::string policy_origin_of(std::string_view tile_url_template) {
    const auto scheme = text::split_once(tile_url_template, "://");
    if (!scheme) return "";
    return std::string(scheme->before) + "://" + text::replace_all(text::before(scheme->after, "/"), "{s}", "*");
}

/// `campus` with the centre that the settings give it, if that is a point on the globe.
Campus placed(Campus campus, const Settings& settings) {
    // The key "valmor" asks for `KOVA_CENTRE_VALMOR`.
    const auto setting = settings("KOVA_CENTRE_" + text::ascii_upper(campus.key)).value_or("");
    // An unset value, or one without a comma, leaves two empty halves, which give no numbers, so
    // the built-in centre stays.
    const auto halves = text::split_once(setting, ",").value_or(text::Halves{});
    const auto latitude = text::parse<double>(text::trim(halves.before));
    const auto longitude = text::parse<double>(text::trim(halves.after));
    // Both halves must pass before either is used, so "47.6,200" changes nothing instead of moving
    // the latitude alone. A NaN fails these comparisons too.
    if (latitude && longitude && std::abs(*latitude) <= 90 && std::abs(*longitude) <= 180) {
        campus.latitude = *latitude;
        campus.longitude = *longitude;
    }
    return campus;
}

}  // namespace

School School::from_env(const Settings& settings) {
    const auto setting = [&](std::string_view name, std::string_view fallback) {
        const auto value = settings(name).value_or("");
        return std::string(text::is_blank(value) ? fallback : text::trim(value));
    };
    const auto origin = [&](std::string_view name, std::string_view fallback) {
        return origin_of(setting(name, fallback));
    };

    School school;
    school.portal_origin = origin("VELD_URL", "https://veld.norvane.example");
    school.portal_host = host_of(school.portal_origin);
    // These two settings are bare host names, not URLs, so they are only trimmed and put in lower
    // case.
    school.cas_host = text::ascii_lower(setting("KOVA_CAS_HOST", "cas.norvane.example"));
    school.idp_host = text::ascii_lower(setting("KOVA_IDP_HOST", "idp.norvane.example"));
    school.idp_entity_id = "https://" + school.idp_host + "/idp/shibboleth";
    school.hub_origin = origin("KOVA_HUB_URL", "https://hub.norvane.example");
    school.hub_host = host_of(school.hub_origin);
    school.moodle_origin = origin("KOVA_MOODLE_URL", "https://moodle.norvane.example");
    school.moodle_host = host_of(school.moodle_origin);
    school.mail_domain = setting("KOVA_MAIL_DOMAIN", "norvane.example");
    school.source_url = setting("KOVA_SOURCE_URL", "https://code.norvane.example/kova");
    school.tile_url_template = setting("KOVA_TILE_URL", "https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png");
    school.tile_origin = policy_origin_of(school.tile_url_template);
    school.campuses = {placed({"valmor", "Valmor", 47.6582, -2.7608}, settings),
                       placed({"kerlo", "Kerlo", 47.7483, -3.3700}, settings),
                       placed({"durais", "Durais", 47.4712, -0.5518}, settings)};
    return school;
}

std::string School::login_email(std::string_view login) const {
    const std::string trimmed(text::trim(login));
    return trimmed.empty() || trimmed.contains('@') ? trimmed : trimmed + '@' + mail_domain;
}

}  // namespace kova
