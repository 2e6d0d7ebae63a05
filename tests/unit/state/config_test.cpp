#include "state/config.hpp"

#include <gmock/gmock.h>

#include "state/school.hpp"
#include "support/captured_log.hpp"

namespace kova {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using Values = std::map<std::string, std::string, std::less<>>;

Config config_of(Values values) {
    return Config::from_env(settings_from(std::move(values)));
}

bool trusts(const Config& config, std::string_view peer) {
    return std::ranges::any_of(config.trusted_proxies,
                               [&](const IpNetwork& network) { return network.contains(*IpAddress::parse(peer)); });
}

TEST(Config, AnEmptyEnvironmentGivesTheDefaultsQuietly) {
    const CapturedLog log;
    const auto config = config_of({});
    EXPECT_EQ(config.session_max_age, 604800s);
    EXPECT_EQ(config.ical_uid_domain, "kova.local");
    EXPECT_TRUE(trusts(config, "::1") && trusts(config, "172.31.0.1") && !trusts(config, "172.32.0.1"));
    EXPECT_FALSE(config.analytics.script_usable || config.signature_vault || config.vapid);
    EXPECT_EQ(log.text(), "");
}

TEST(Config, OnlyAPlainNumberReplacesADefault) {
    const std::pair<std::string, std::chrono::seconds> lifetimes[] = {
        {"+60", 60s},
        {"0", 0s},
        {"60s", 86400s},
        {"-60", 86400s},
        {" 60", 86400s},
        {"", 86400s},
        {"18446744073709551616", 86400s},
        {"18446744073709551615", std::chrono::years(100)}};
    for (const auto& [value, lifetime] : lifetimes) {
        EXPECT_EQ(config_of({{"SESSION_TTL", value}}).session_ttl, lifetime) << value;
    }
    EXPECT_EQ(config_of({{"EMARGEMENT_COURSE_ID", "-3"}}).emargement_course_id, -3);
    EXPECT_EQ(config_of({{"EMARGEMENT_COURSE_ID", "abc"}}).emargement_course_id, 2579);
}

TEST(Config, ListsAreTrimmedAndBadProxiesAreNamed) {
    const CapturedLog log;
    const auto config = config_of({{"KOVA_ADMINS", " a, ,b\u00A0,a "}, {"KOVA_TRUSTED_PROXIES", "10.1.2.3/8, wo\"rd"}});
    EXPECT_THAT(config.admins, ElementsAre("a", "b", "a"));
    EXPECT_TRUE(trusts(config, "10.9.9.9") && !trusts(config, "127.0.0.1"));
    EXPECT_THAT(log.text(), HasSubstr(R"(ignoring invalid entry "wo\"rd")"));
    EXPECT_TRUE(config_of({{"KOVA_TRUSTED_PROXIES", ""}}).trusted_proxies.empty());
}

TEST(Config, TheCalendarDomainFallsBackToThePublicHost) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"uid.example", "https://a.example", "uid.example"},
        {"  ", "https://A.example:8443/x", "a.example"},
        {"", "a.example", "kova.local"}};
    for (const auto& [domain, url, expected] : cases) {
        EXPECT_EQ(config_of({{"KOVA_ICAL_UID_DOMAIN", domain}, {"KOVA_PUBLIC_URL", url}}).ical_uid_domain, expected);
    }
}

TEST(Config, JudgesTheAnalyticsScriptAndTag) {
    const CapturedLog log;
    const std::tuple<std::string, bool, std::optional<std::string>> scripts[] = {
        {"//stats.example/s.js", true, "https://stats.example"},
        {"/s.js", true, std::nullopt},
        {"http://stats.example:81/s.js", true, "http://stats.example:81"},
        {"stats.example/s.js", false, std::nullopt}};
    for (const auto& [url, usable, origin] : scripts) {
        const auto analytics = config_of({{"ANALYTICS_SCRIPT_URL", url}}).analytics;
        EXPECT_EQ(analytics.script_usable, usable) << url;
        EXPECT_EQ(analytics.script_origin, origin) << url;
    }
    EXPECT_THAT(log.text(), HasSubstr("ANALYTICS_SCRIPT_URL invalide (relative URL without a base)"));

    const auto longest = std::string(49, 'a') + "é";
    const std::pair<std::string, std::string> tags[] = {{" " + longest, longest}, {longest + "a", ""}, {"a\tb", ""}};
    for (const auto& [value, tag] : tags) EXPECT_EQ(config_of({{"ANALYTICS_TAG", value}}).analytics.tag, tag);
}

TEST(Config, BuildsTheVaultFromTheUsableKeys) {
    const std::string first(64, '1');
    const std::string second(64, '2');
    const CapturedLog log;

    const auto config = config_of({{"KOVA_SIGNATURE_KEY", "sec*ret," + first + "," + second},
                                   {"KOVA_SIGNATURE_KEY_PREVIOUS", first + "," + second}});
    ASSERT_TRUE(config.signature_vault);
    EXPECT_EQ(config.signature_vault->previous_key_count(), 1U);
    EXPECT_THAT(log.text(), AllOf(HasSubstr("KOVA_SIGNATURE_KEY : clé inutilisable (clé illisible"),
                                  HasSubstr("plusieurs clés"), HasSubstr("anciennes=1"), Not(HasSubstr("sec*ret"))));

    EXPECT_FALSE(config_of({{"KOVA_SIGNATURE_KEY_PREVIOUS", first}}).signature_vault);
    EXPECT_THAT(log.text(), HasSubstr("sans clé courante"));
}

TEST(Config, WebPushNeedsAllThreeSettings) {
    const CapturedLog log;
    EXPECT_TRUE(
        config_of({{"KOVA_VAPID_PUBLIC_KEY", "a"}, {"KOVA_VAPID_PRIVATE_KEY", "b"}, {"KOVA_VAPID_SUBJECT", "c"}})
            .vapid);
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(config_of({{"KOVA_VAPID_SUBJECT", "c"}}).vapid);
    EXPECT_THAT(log.text(), HasSubstr("Web Push partiellement configuré"));
}

TEST(School, DerivesHostsAndOriginsFromItsSettings) {
    const auto file = settings_from({{"VELD_URL", "https://ignored.example"}, {"KOVA_IDP_HOST", "IdP.other.example"}});
    const auto school = School::from_env(settings_from({{"VELD_URL", " https://Portal.other.example:8443/ "},
                                                        {"KOVA_HUB_URL", " "},
                                                        {"KOVA_CENTRE_VALMOR", "48.5, -4.25"},
                                                        {"KOVA_CENTRE_KERLO", "nan,0"}},
                                                       file));
    EXPECT_EQ(school.portal_origin, "https://portal.other.example:8443");
    EXPECT_EQ(school.portal_host, "portal.other.example");
    EXPECT_EQ(school.idp_entity_id, "https://idp.other.example/idp/shibboleth");
    EXPECT_EQ(school.hub_origin, "https://hub.norvane.example");
    EXPECT_EQ(school.tile_origin, "https://*.tile.openstreetmap.org");
    EXPECT_EQ(school.campuses.at(0).longitude, -4.25);
    EXPECT_NE(school.campuses.at(1).longitude, 0);
}

TEST(School, CompletesALoginIntoItsAddress) {
    const auto school = School::from_env(settings_from({{"KOVA_MAIL_DOMAIN", "mail.example"}}));
    const std::pair<std::string_view, std::string_view> logins[] = {
        {" demo\t", "demo@mail.example"}, {" jo@other.example ", "jo@other.example"}, {"   ", ""}};
    for (auto [login, address] : logins) EXPECT_EQ(school.login_email(login), address) << login;
}

}  // namespace
}  // namespace kova
