#include "core/ical/addresses.hpp"

#include <utility>

#include <gtest/gtest.h>

namespace kova::ical {
namespace {

TEST(CalendarAddresses, OnlyPublicHttpsNamesPass) {
    const std::string longest = "https://a.example/" + std::string(2029, 'x');
    EXPECT_TRUE(is_public_https_url("https://Cal.Example.org:8443/a?b=c"));
    EXPECT_TRUE(is_public_https_url(longest));
    EXPECT_FALSE(is_public_https_url(longest + "x"));
    for (const std::string_view address :
         {"", "cal.example.org/a", "http://cal.example.org/", "https://redis/", "https://localhost./",
          "https://LOCALHOST.localdomain/", "https://host.docker.internal./", "https://10.0.0.1/", "https://127.1/",
          "https://0x7f.0x1/", "https://0x7f.0x1./", "https://[::ffff:10.0.0.1]/"}) {
        EXPECT_FALSE(is_public_https_url(address)) << address;
    }
}

TEST(CalendarAddresses, ParentDomainDropsOneLabelOfThree) {
    for (const std::string_view address : {"https://a.b.c/x.y", "a.b.c.", " http://A.B.C:8080", "b.c"}) {
        EXPECT_EQ(url_parent_domain(address), "b.c") << address;
    }
}

TEST(CalendarAddresses, NothingSmugglesAForeignHostIntoTheDomain) {
    const std::pair<std::string_view, bool> addresses[] = {{"https://b.c", true},
                                                           {" https://X.B.C.:443/p?q=@#r ", true},
                                                           {"http://x.b.c/", false},
                                                           {"https://", false},
                                                           {"https://xb.c/", false},
                                                           {"https://evil.example/.b.c", false},
                                                           {"https://evil.example?.b.c", false},
                                                           {"https://x.b.c:1@evil.example/", false},
                                                           {"https://evil.example\\.b.c/", false},
                                                           {"https://evil.example .b.c/", false},
                                                           {"https://evil.example\t.b.c/", false}};
    for (const auto& [address, inside] : addresses) EXPECT_EQ(host_in_domain(address, "B.c"), inside) << address;
    EXPECT_FALSE(host_in_domain("https://b.c/", ""));
}

TEST(CalendarAddresses, FindsTheStudentsOwnExportLink) {
    const std::string refused = R"(
        http://cal.b.c/veldcal/x?login=dupont&check=1 https://cal.xb.c/veldcal/x?login=dupont&check=2
        https://cal.b.c/veldcal/x?login=martin&check=3 https://cal.b.c/x?veldcal&login=dupont&check=4
        https://cal.b.c/veldcal/x?login=dupont&check=&check=5 )";
    const std::string page = refused + R"(<a href="/go?to=https://CAL.b.c/veldcal/x?check=ab&amp;login=Dupont%40b.c">)";

    EXPECT_EQ(find_calendar_export_url(refused, "b.c", "dupont"), std::nullopt);
    EXPECT_EQ(find_calendar_export_url(page, "b.c", " DUPONT@b.c"),
              "https://cal.b.c/veldcal/getics?login=Dupont%40b.c&check=ab");
    EXPECT_EQ(find_calendar_export_url("https://b.c/veldcal?login=%40b.c&check=1", "b.c", ""), std::nullopt);
}

}  // namespace
}  // namespace kova::ical
