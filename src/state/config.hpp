#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/signature/vault.hpp"
#include "platform/ip_address.hpp"
#include "state/settings.hpp"

namespace kova {

/// The analytics script that pages load. `website_id` and `tag` are empty when there is none.
struct AnalyticsSettings {
    std::string script_url;
    std::string website_id;
    std::string tag;
    /// Empty for a script of our own origin.
    std::optional<std::string> script_origin;
    bool script_usable = false;
};

/// The server's identity for web push.
struct VapidKeys {
    std::string public_key;
    std::string private_key;
    std::string subject;
};

/// Every setting of the server but the school's addresses, which are in `School`.
struct Config {
    /// Never fails: an unusable value takes its default or turns its feature off, and is logged where that matters.
    [[nodiscard]] static Config from_env(const Settings& settings = environment_variable);

    [[nodiscard]] bool is_admin(std::string_view user_id) const;

    std::string sheet_engine_url;
    std::string sheet_engine_token;
    std::string redis_url;
    std::string listen_addr;
    std::string public_url;
    std::string ical_uid_domain;

    /// The shared cache service is used when neither is blank.
    std::string cache_api_url;
    std::string cache_token;

    /// The lifetime that a session gets when it is stored or renewed.
    std::chrono::seconds session_ttl;
    /// Counted from sign-in; no renewal goes beyond it.
    std::chrono::seconds session_max_age;
    std::chrono::seconds event_cache_ttl;
    std::chrono::seconds detail_cache_ttl;
    std::chrono::seconds grades_cache_ttl;

    /// User ids.
    std::vector<std::string> admins;
    std::string fiches_root;
    std::string signal_outbox_token;
    /// The peers whose forwarding headers are believed.
    std::vector<IpNetwork> trusted_proxies;
    AnalyticsSettings analytics;

    /// The Moodle course that holds the attendance sheets.
    std::int64_t emargement_course_id;
    std::chrono::seconds emargement_header_ttl;
    std::chrono::seconds emargement_ue_ttl;

    /// "*" stands for everybody.
    std::vector<std::string> signature_users;
    std::chrono::seconds signature_ttl;
    std::optional<signature::SignatureVault> signature_vault;

    std::optional<VapidKeys> vapid;
};

}  // namespace kova
