/*
 * Runs the HTML form parsers, the host checks and the cookie splitter on small literal inputs,
 * without any network. The form parsers turn a page into an action and the fields to send, and the
 * page address serves to resolve a relative or absent action. Several parsers come in a plain and
 * an unescaped variant, which differ in how often entities in the action are decoded. The host
 * checks decide from a school's settings which addresses belong to the sign-on.
 */
#include "auth/sso_forms.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "auth/portal_cookies.hpp"
#include "auth/sso_hosts.hpp"

namespace kova {
namespace {

using Fields = SsoForm::Fields;

// The path, query and fragment each matter: a relative action replaces "page", and an absent one
// gives this address without "#top".
constexpr std::string_view page_url = "https://cas.example/cas/page?x=1#top";

TEST(SsoForms, TheLoginFormIsFoundByItsIdOrItsActionAndKeepsItsHiddenFields) {
    // The search form is passed over. Of the login form's inputs only the first lt survives: the
    // others are nameless, not hidden or disabled. The missing _eventId is filled in as "submit".
    const auto by_action = parse_cas_form(R"(<form action=/search></form><form action="login?a=1&amp;amp;b=2">
        <input type=HIDDEN name=lt value=1><input type=hidden name="" value=x><input name=username>
        <input type=hidden name=lt value=2 disabled></form>)",
                                          page_url);
    EXPECT_EQ(by_action->action, "https://cas.example/cas/login?a=1&amp;b=2");
    EXPECT_EQ(by_action->fields, (Fields{{"lt", "1"}, {"_eventId", "submit"}}));
    // This variant decodes twice: "&amp;amp;" becomes "&amp;" and then "&". The plain parser stops
    // after the first step.
    EXPECT_EQ(parse_cas_form_unescaped(R"(<form action="login?a=1&amp;amp;b=2">)", page_url)->action,
              "https://cas.example/cas/login?a=1&b=2");

    const std::string_view without_action = "<form id=fm1><input type=hidden name=_eventId value=go>";
    EXPECT_EQ(parse_cas_form(without_action, page_url)->action, "https://cas.example/cas/page?x=1");
    // An _eventId that the page supplies is kept, and "submit" does not replace it.
    EXPECT_EQ(parse_cas_form(without_action, page_url)->fields, (Fields{{"_eventId", "go"}}));
    // The id alone is not enough for this variant, which finds no form here.
    EXPECT_FALSE(parse_cas_form_unescaped(without_action, page_url));
    EXPECT_EQ(parse_cas_form("<form>", page_url).error().message(), "Parse error: No CAS login form found");
}

TEST(SsoForms, ASamlFormIsKnownByItsMessageAndKeepsItsActionAsWritten) {
    // Only form b has a SAMLRequest input that is both hidden and enabled. The last form has its
    // message but no action, and since no page address is passed in, that is an error and not a
    // fallback.
    const std::string_view page =
        "<form action=a><input name=SAMLRequest></form>"
        "<form action=z><input type=hidden name=SAMLRequest disabled></form>"
        "<form action=b><input type=hidden name=SAMLRequest></form>"
        "<form><input type=hidden name=SAMLResponse value=1></form>";
    EXPECT_EQ(parse_saml_request_form(page)->action, "b");
    EXPECT_EQ(parse_saml_response_form(page).error().detail, "SAMLResponse form has no action");
    EXPECT_EQ(parse_saml_request_form("").error().detail, "No SAMLRequest form found in HTML");
}

TEST(SsoForms, AFormIsSentAsABrowserSendsItWhenItsAcceptingButtonIsPressed) {
    // At most one button is sent, the first that has a name, is enabled and does not refuse, go
    // back or cancel. A button of unknown type submits, as in HTML. Boxes and radios count only
    // when checked, with "on" for a missing value, and of two inputs with one name the later value
    // stays: callback is 0, then 2.
    const std::pair<std::string_view, Fields> forms[] = {
        {R"(<input type=hidden name=csrf value=t><input type=checkbox name=saveconsent value=true>
            <button type=submit name=yes value=Accept>Accepter</button><button type=submit name=no>Refuser</button>)",
         {{"csrf", "t"}, {"yes", "Accept"}}},
        {"<input type=Submit name=goBack><input type=submit name=btnReject><input type=submit name=ok value=1>"
         "<input name=callback value=0><input name=callback value=2><button name=b></button>",
         {{"ok", "1"}, {"callback", "2"}}},
        {"<button name=CANCEL value=1></button><button type=bogus name=go value=2></button><input type=submit name=x>",
         {{"go", "2"}}},
        {"<button type=button name=help></button><button type=RESET name=clear></button><input type=button name=b>"
         "<input type=reset name=r><input type=submit name=ok>",
         {{"ok", ""}}},
        {"<input type=checkbox name=plain checked><input type=CHECKBOX name=box value=x checked>"
         "<input type=checkbox name=unticked value=y><input type=radio name=r value=1><input type=radio name=r value=2 "
         "checked>",
         {{"plain", "on"}, {"box", "x"}, {"r", "2"}}},
        {"<input name=t value=1 disabled><input type=checkbox name=c checked disabled><button name=a disabled></button>"
         "<input type=submit value=unnamed><input type=submit name=b value=2><input name=t2 value=3>",
         {{"b", "2"}, {"t2", "3"}}},
    };
    for (const auto& [controls, sent] : forms) {
        // The second form's input must not leak into the result, which comes from the first form
        // alone.
        const std::string page = fmt::format("<form action=/go>{}</form><form><input name=other></form>", controls);
        EXPECT_EQ(parse_auto_form(page, page_url)->fields, sent) << controls;
        EXPECT_EQ(parse_auto_form_unescaped(page, page_url)->fields, sent) << controls;
    }
}

TEST(SsoForms, APageAsksForThePasswordWhenOneOfItsFormsHasAPasswordInput) {
    // The input's type decides, in any case, and not its name: a hidden input called password does
    // not count. Nor does a password input outside every form.
    const std::pair<std::string_view, bool> pages[] = {
        {"<form id=fm1 action=login><input name=username><input type=password name=password></form>", true},
        {"<form action=/lang></form><form><input type=PASSWORD></form>", true},
        {"<form action=login><input type=hidden name=password value=x></form>", false},
        {"<input type=password><form action=/saml><input type=hidden name=SAMLResponse></form>", false},
        {"", false},
    };
    for (auto [page, asks] : pages) EXPECT_EQ(asks_for_password(page), asks) << page;
}

TEST(SsoHosts, OnlyTheExactHostsCountAndOnlyOverHttps) {
    const School school = School::from_env(settings_from({}));
    // The flags are the expected answers of is_cas_host and is_sso_host. The whole host is
    // compared without regard to case, so a longer name that begins with it fails, and so does one
    // placed before an @, where the real host is what follows.
    const std::tuple<std::string_view, bool, bool> cases[] = {
        {"https://CAS.norvane.example/login", true, true},
        {"https://idp.norvane.example/", false, true},
        {"https://service.example/", false, true},
        {"http://cas.norvane.example/", false, false},
        {"https://cas.norvane.example.evil.example/", false, false},
        {"https://cas.norvane.example@evil.example/", false, false},
        {"cas.norvane.example", false, false},
    };
    for (auto [address, cas, sso] : cases) {
        EXPECT_EQ(is_cas_host(school, address), cas) << address;
        // The plain http address of the CAS host is the one row where the two checks differ: it
        // leads to CAS without counting as a CAS host.
        EXPECT_EQ(leads_to_cas(school, address), cas || address.starts_with("http://cas.")) << address;
        // service.example counts only because it is passed in as the service's own host.
        EXPECT_EQ(is_sso_host(school, address, "service.example"), sso) << address;
    }
    EXPECT_TRUE(is_hub_page(school, "http://hub.norvane.example/comp2/"));
    // Same host, but the path that receives the SAML answer is not a page of the hub.
    EXPECT_FALSE(is_hub_page(school, "https://hub.norvane.example/Shibboleth.sso/SAML2/POST"));
}

TEST(PortalCookies, AHeaderIsCutIntoTrimmedPairs) {
    // The cut is at the first equals sign, so c keeps "x=y". A piece without one is dropped, and
    // the later a replaces the earlier.
    EXPECT_EQ(parse_cookie_header("a=1; b = 2 ;c=x=y;flag; a=3;"), (Fields{{"a", "3"}, {"b", "2"}, {"c", "x=y"}}));
}

}  // namespace
}  // namespace kova
