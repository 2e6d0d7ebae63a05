#include "platform/url.hpp"

#include <gtest/gtest.h>

#include "platform/http/cookie_jar.hpp"

namespace kova {
namespace {

using Case = std::pair<std::string_view, std::string_view>;

std::string text_or_reason(const std::expected<Url, std::string>& url) {
    return url ? url->text() : url.error();
}

TEST(Url, IsNormalisedOrRefusedAsInABrowser) {
    const Case cases[] = {
        {" HTTPS://Host.Example:443/a/../b c?x=é#f\n", "https://host.example/b%20c?x=%C3%A9#f"},
        {"http://host:8080", "http://host:8080/"},
        {"https://école.example/%2F", "https://xn--cole-9oa.example/%2F"},
        {"https://evil.example\\@cas.example/", "https://evil.example/@cas.example/"},
        {"https://cas.example:x@evil.example", "https://cas.example:x@evil.example/"},
        {"https://0x7f.1/", "https://127.0.0.1/"},
        {"https://１２７.1./", "https://127.0.0.1/"},
        {"https://%31%32%37.1/", "https://127.0.0.1/"},
        {"https://[::FFFF]:1/", "https://[::ffff]:1/"},
        {"moodlemobile://token=Ab+c/D==", "moodlemobile://token=Ab+c/D=="},
        {"host.example/path", "relative URL without a base"},
        {"https://", "empty host"},
        {"https://host:99999/", "invalid port number"},
        {"https://1.2.3.4.5/", "invalid IPv4 address"},
        {"https://a／b.example/", "invalid domain character"},
        {"https://a\u037Eb.example/", "invalid domain character"},
    };
    for (auto [written, read] : cases) EXPECT_EQ(text_or_reason(Url::parse(written)), read) << written;
    EXPECT_EQ(Url::parse("https://cas.example:x@evil.example")->origin(), "https://evil.example");
    EXPECT_EQ(Url::parse("about:blank")->origin(), "null");
}

TEST(Url, ResolvesReferences) {
    const Case cases[] = {
        {"", "https://a.example/b/c?q=1"},
        {"#top", "https://a.example/b/c?q=1#top"},
        {"?r=/2", "https://a.example/b/c?r=/2"},
        {"d?to=https://x/", "https://a.example/b/d?to=https://x/"},
        {"../../d", "https://a.example/d"},
        {"/d", "https://a.example/d"},
        {"//other.example", "https://other.example/"},
        {"/\\other.example", "https://other.example/"},
        {"http://other.example/d", "http://other.example/d"},
    };
    const auto page = Url::parse("https://a.example/b/c?q=1#old");
    for (auto [reference, target] : cases) EXPECT_EQ(text_or_reason(page->resolve(reference)), target) << reference;
}

TEST(Url, IsLoggedWithoutItsSecrets) {
    const Case cases[] = {
        {"https://me:secret@a.example/p?ticket=secret&secret&b=secret#secret", "https://a.example/p?ticket=&&b="},
        {"https://a.example/login;jsessionid=secret?x=1", "https://a.example/login;jsessionid="},
        {"moodlemobile://token=secret", "moodlemobile://token="},
        {"/cas/login?ticket=secret", "/cas/login?ticket="},
    };
    for (auto [address, logged] : cases) EXPECT_EQ(loggable_url(address), logged);
}

TEST(CookieJar, SendsEachCookieOnlyWhereItBelongs) {
    http::CookieJar jar;
    const auto from = Url::parse("https://cas.school.example/cas/login");
    for (const char* cookie :
         {"root=0; Path=/", "folder=2", "root=1; path=/", "wide=3; Domain=.School.example; Path=/; Secure",
          "foreign=x; Domain=other.example; Path=/", "suffix=x; Domain=example; Path=/", "nameless", "gone=x",
          "gone=; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "aged=x; Max-Age=0; Expires=Fri, 31 Dec 9999 00:00:00 GMT"}) {
        jar.store(*from, cookie);
    }
    const Case cases[] = {
        {"https://cas.school.example/cas/x", "folder=2; root=1; wide=3"},
        {"http://cas.school.example/castle", "root=1"},
        {"https://sub.cas.school.example/", "wide=3"},
        {"https://myschool.example/", ""},
        {"https://other.example/", ""},
    };
    for (auto [address, header] : cases) EXPECT_EQ(jar.header_for(*Url::parse(address)), header) << address;
}

}  // namespace
}  // namespace kova
