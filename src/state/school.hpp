#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/settings.hpp"

namespace kova {

struct Campus {
    /// Lower case, as in "valmor".
    std::string key;
    std::string label;
    /// Where its map is centred.
    double latitude;
    double longitude;
};

/// The school's addresses and facts. Origins have no trailing slash, and hosts are lower case, without a port.
struct School {
    /// A setting that is unset or blank takes its default, under norvane.example.
    [[nodiscard]] static School from_env(const Settings& settings = environment_variable);

    /// The school address of a login, trimmed. An address stays as it is, and a blank login gives nothing.
    [[nodiscard]] std::string login_email(std::string_view login) const;

    /// `VELD_URL`. Every request to the portal goes here, and so do the pages' links to it.
    std::string portal_origin;
    std::string portal_host;
    /// `KOVA_CAS_HOST`.
    std::string cas_host;
    /// `KOVA_IDP_HOST`.
    std::string idp_host;
    /// How the where-are-you-from page names the identity provider.
    std::string idp_entity_id;
    /// `KOVA_HUB_URL`.
    std::string hub_origin;
    std::string hub_host;
    /// `KOVA_MOODLE_URL`.
    std::string moodle_origin;
    std::string moodle_host;
    /// `KOVA_MAIL_DOMAIN`.
    std::string mail_domain;
    /// `KOVA_SOURCE_URL`: where the "code source" links lead.
    std::string source_url;
    /// `KOVA_TILE_URL`: the map's tiles, with {s}, {z}, {x} and {y} to fill in.
    std::string tile_url_template;
    /// The tile servers as a content security policy names them, "https://*.tile.openstreetmap.org".
    std::string tile_origin;
    /// The default one comes first. `KOVA_CENTRE_VALMOR` and its like set a centre, as "latitude,longitude".
    std::vector<Campus> campuses;
};

}  // namespace kova
