/*
 * Turns named settings into one `Config`, with a default or a feature switched off where a value
 * cannot be used. `Config::from_env` wraps the settings source in a `SettingsReader`, which
 * handles plain texts, durations and comma-separated lists; the helpers above it read the settings
 * that need checks or depend on each other, such as the proxies, the analytics script and the
 * signature keys. Problems in those helpers are logged and do not stop the start, so a missing
 * feature is explained by the log.
 */
#include "state/config.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova {
namespace {

using namespace std::chrono_literals;

constexpr log::Target logger{"kova::config"};

// Loopback and the private IPv4 ranges, for an unset variable only. Set to an empty text, the
// variable gives an empty list, and no peer is trusted.
constexpr std::string_view default_trusted_proxies = "127.0.0.1,::1,172.16.0.0/12,10.0.0.0/8,192.168.0.0/16";
constexpr std::int64_t default_emargement_course_id = 2579;
constexpr std::size_t max_tag_characters = 50;
// Longer durations are cut to this, which no arithmetic on dates and deadlines can overflow with.
constexpr std::chrono::seconds longest_duration = std::chrono::years(100);

/// Only an unset variable takes its default: an empty one is an empty text.
class SettingsReader {
public:
    // Keeps a reference, so the settings source must outlive the reader. `from_env` keeps to this:
    // its reader is a local that ends with the call.
    explicit SettingsReader(const Settings& settings) : settings_(settings) {}

    [[nodiscard]] std::string text(std::string_view name, std::string_view fallback = "") const {
        return settings_(name).value_or(std::string(fallback));
    }

    [[nodiscard]] std::chrono::seconds seconds(std::string_view name, std::chrono::seconds fallback) const {
        // `text::` names the namespace and the bare `text(name)` calls the member above. An unset
        // variable reads as "" and, like other text that is not a number, takes the fallback; a
        // plain 0 is a number and is kept.
        const auto count = text::parse<std::uint64_t>(text(name));
        if (!count) return fallback;
        // The comparison is made on unsigned numbers, before the conversion to seconds, so a huge
        // count cannot turn negative. A hundred years are 3,155,695,200 seconds: 9999999999 is cut
        // to that, and 86400 stays as it is.
        return std::chrono::seconds(std::min<std::uint64_t>(*count, longest_duration.count()));
    }

    [[nodiscard]] std::vector<std::string> list(std::string_view name, std::string_view fallback = "") const {
        const auto value = text(name, fallback);
        std::vector<std::string> items;
        for (const auto piece : text::split(value, ",")) {
            // Stray commas do no harm: "a, ,b," gives "a" and "b".
            if (!text::is_blank(piece)) items.emplace_back(text::trim(piece));
        }
        return items;
    }

private:
    const Settings& settings_;
};

std::string read_ical_uid_domain(const SettingsReader& read) {
    // A domain that is set wins and is returned as written. Without one, the host of the public
    // address serves, and "kova.local" when that address is unset, invalid or has no host.
    if (auto domain = read.text("KOVA_ICAL_UID_DOMAIN"); !text::is_blank(domain)) return domain;
    const auto public_url = Url::parse(read.text("KOVA_PUBLIC_URL"));
    return public_url && !public_url->host().empty() ? public_url->host() : "kova.local";
}

std::vector<IpNetwork> read_trusted_proxies(const SettingsReader& read) {
    std::vector<IpNetwork> networks;
    // A bad entry costs only itself. The defaults do not come back when all entries are bad: the
    // list is then empty.
    for (const auto& entry : read.list("KOVA_TRUSTED_PROXIES", default_trusted_proxies)) {
        if (const auto network = IpNetwork::parse(entry)) {
            networks.push_back(*network);
        } else {
            logger.warn(fmt::format("KOVA_TRUSTED_PROXIES: ignoring invalid entry {:?}", entry));
        }
    }
    return networks;
}

std::string read_analytics_tag(const SettingsReader& read) {
    std::string tag(text::trim(read.text("ANALYTICS_TAG")));
    // The tag is kept whole or dropped whole, never shortened: 50 characters pass, 51 do not.
    // Spaces around it are trimmed before the count.
    if (text::character_count(tag) <= max_tag_characters &&
        std::ranges::none_of(text::Characters(tag), text::is_control)) {
        return tag;
    }
    logger.warn(
        fmt::format("ANALYTICS_TAG inutilisable (plus de {} caractères, ou caractère de contrôle), étiquette ignorée",
                    max_tag_characters));
    return "";
}

AnalyticsSettings read_analytics(const SettingsReader& read) {
    AnalyticsSettings analytics{.script_url = read.text("ANALYTICS_SCRIPT_URL"),
                                .website_id = read.text("ANALYTICS_WEBSITE_ID"),
                                .tag = read_analytics_tag(read)};
    const auto& script = analytics.script_url;
    if (script.empty()) return analytics;

    // "/js/a.js" is a path on our own origin, so `script_origin` stays empty. "//host/a.js" also
    // starts with a slash but names another host, so it is tested first and parsed with "https:"
    // in front; `script_url` itself keeps the text as it was set.
    const bool lacks_scheme = script.starts_with("//");
    if (script.starts_with('/') && !lacks_scheme) {
        analytics.script_usable = true;
    } else if (const auto url = Url::parse(lacks_scheme ? "https:" + script : script)) {
        analytics.script_usable = true;
        analytics.script_origin = url->origin();
    } else {
        logger.warn(fmt::format("ANALYTICS_SCRIPT_URL invalide ({}), télémétrie ignorée", url.error()));
    }
    return analytics;
}

std::vector<crypto::Key> read_keys(const SettingsReader& read, std::string_view name) {
    std::vector<crypto::Key> keys;
    for (auto& entry : read.list(name)) {
        if (const auto key = signature::parse_vault_key(entry)) {
            keys.push_back(*key);
        } else {
            logger.error(fmt::format("{} : clé inutilisable ({}), ignorée", name, key.error()));
        }
        // The loop takes each entry by reference so that the wipe reaches the string in the list
        // and not a copy. It runs for unusable entries too, and the error above names the
        // variable, not the entry.
        crypto::wipe(entry);
    }
    return keys;
}

std::optional<signature::SignatureVault> read_signature_vault(const SettingsReader& read) {
    const auto current = read_keys(read, "KOVA_SIGNATURE_KEY");
    auto previous = read_keys(read, "KOVA_SIGNATURE_KEY_PREVIOUS");
    // The code below needs at least one current key: `front()` and `begin() + 1` are undefined on
    // an empty vector.
    if (current.empty()) {
        if (!previous.empty()) {
            logger.error(
                "KOVA_SIGNATURE_KEY_PREVIOUS est renseigné mais KOVA_SIGNATURE_KEY est absent ou inutilisable : les "
                "anciennes clés ne servent à rien sans clé courante, aucun tracé ne sera lu ni écrit.");
        }
        return std::nullopt;
    }
    if (current.size() > 1) {
        logger.warn(
            "KOVA_SIGNATURE_KEY contient plusieurs clés : la première scelle, les suivantes sont tenues pour des clés "
            "précédentes (KOVA_SIGNATURE_KEY_PREVIOUS).");
    }
    // With "A,B" as current keys and "C" as previous, A is the current key and the previous ones
    // are B, then C. Unusable entries are already gone, so if A cannot be parsed, B takes its
    // place.
    previous.insert(previous.begin(), current.begin() + 1, current.end());
    signature::SignatureVault vault(current.front(), previous);
    if (vault.previous_key_count() > 0) {
        logger.info("signature: des tracés scellés par une clé précédente restent lisibles",
                    {{"anciennes", vault.previous_key_count()}});
    }
    return vault;
}

std::optional<VapidKeys> read_vapid(const SettingsReader& read) {
    VapidKeys keys{read.text("KOVA_VAPID_PUBLIC_KEY"), read.text("KOVA_VAPID_PRIVATE_KEY"),
                   read.text("KOVA_VAPID_SUBJECT")};
    // All three values or nothing: one or two of them give a warning and no keys, and none at all
    // is silent.
    if (!keys.public_key.empty() && !keys.private_key.empty() && !keys.subject.empty()) return keys;
    if (!keys.public_key.empty() || !keys.private_key.empty() || !keys.subject.empty()) {
        logger.warn(
            "Web Push partiellement configuré : KOVA_VAPID_PUBLIC_KEY, KOVA_VAPID_PRIVATE_KEY et KOVA_VAPID_SUBJECT "
            "vont ensemble. Notifications désactivées tant que les trois ne sont pas renseignés.");
    }
    return std::nullopt;
}

}  // namespace

Config Config::from_env(const Settings& settings) {
    using std::chrono::days;
    const SettingsReader read(settings);
    // Designated initializers must follow the order in which `Config` declares its members, so a
    // new setting goes at the same place in both.
    return {
        .sheet_engine_url = read.text("SHEET_ENGINE_URL"),
        .sheet_engine_token = read.text("SHEET_ENGINE_TOKEN"),
        .redis_url = read.text("REDIS_URL", "redis://127.0.0.1:6379"),
        .listen_addr = read.text("LISTEN_ADDR", "0.0.0.0:3000"),
        .public_url = read.text("KOVA_PUBLIC_URL"),
        .ical_uid_domain = read_ical_uid_domain(read),
        .cache_api_url = read.text("KOVA_CACHE_API_URL"),
        .cache_token = read.text("KOVA_CACHE_TOKEN"),
        .session_ttl = read.seconds("SESSION_TTL", days(1)),
        .session_max_age = read.seconds("SESSION_MAX_AGE", days(7)),
        .event_cache_ttl = read.seconds("EVENT_CACHE_TTL", 30min),
        .detail_cache_ttl = read.seconds("DETAIL_CACHE_TTL", 30min),
        .grades_cache_ttl = read.seconds("GRADES_CACHE_TTL", 15min),
        .admins = read.list("KOVA_ADMINS"),
        .fiches_root = read.text("FICHES_ROOT", "/data/fiches"),
        .signal_outbox_token = read.text("SIGNAL_OUTBOX_TOKEN"),
        .trusted_proxies = read_trusted_proxies(read),
        .analytics = read_analytics(read),
        .emargement_course_id =
            text::parse<std::int64_t>(read.text("EMARGEMENT_COURSE_ID")).value_or(default_emargement_course_id),
        .emargement_header_ttl = read.seconds("EMARGEMENT_HEADER_TTL", days(7)),
        .emargement_ue_ttl = read.seconds("EMARGEMENT_UE_TTL", days(30)),
        .signature_users = read.list("KOVA_SIGNATURE_USERS"),
        .signature_ttl = read.seconds("KOVA_SIGNATURE_TTL", days(30)),
        .signature_vault = read_signature_vault(read),
        .vapid = read_vapid(read),
    };
}

bool Config::is_admin(std::string_view user_id) const {
    // Ids must match exactly, and "*" has no special meaning here. An empty list makes nobody an
    // admin.
    return std::ranges::find(admins, user_id) != admins.end();
}

}  // namespace kova
