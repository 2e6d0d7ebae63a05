/*
 * Checks how addresses and networks are read from text, written back and compared. Addresses go
 * through `parse` and `text`; networks go through `parse` and then `contains`, which takes a
 * parsed address.
 */
#include "platform/ip_address.hpp"

#include <tuple>

#include <gtest/gtest.h>

namespace kova {
namespace {

using namespace std::string_view_literals;

TEST(IpAddress, IsWrittenInItsCanonicalForm) {
    // In the last pair the groups 102 and 304 are hexadecimal for the bytes 1, 2 and 3, 4, so a
    // mapped address ends in dotted form.
    const std::pair<std::string_view, std::string_view> addresses[] = {
        {"10.0.0.1", "10.0.0.1"}, {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"}, {"::ffff:102:304", "::ffff:1.2.3.4"}};
    for (auto [given, canonical] : addresses) EXPECT_EQ(IpAddress::parse(given)->text(), canonical);
}

TEST(IpNetwork, RefusesWhatIsNoNetwork) {
    for (const auto text : {""sv, "word"sv, "10.0.0"sv, "10.0.0.1:80"sv, "[::1]"sv, "10.0.0.1\0x"sv, "10.0.0.0/"sv,
                            "10.0.0.0/33"sv, "10.0.0.0/+8"sv, "::/129"sv}) {
        EXPECT_FALSE(IpNetwork::parse(text)) << text;
    }
}

TEST(IpNetwork, HoldsTheAddressesOfItsFamilyThatShareItsPrefix) {
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {{"172.16.0.0/12", "172.31.255.255", true},
                                                                          {"172.16.0.0/12", "172.32.0.0", false},
                                                                          {"10.1.2.3/8", "10.200.0.1", true},
                                                                          {"127.0.0.1", "127.0.0.2", false},
                                                                          {"0.0.0.0/0", "8.8.8.8", true},
                                                                          {"0.0.0.0/0", "::ffff:8.8.8.8", false},
                                                                          {"::1", "0:0:0:0:0:0:0:1", true},
                                                                          {"fe80::/10", "fec0::1", false}};
    for (auto [network, address, inside] : cases) {
        EXPECT_EQ(IpNetwork::parse(network)->contains(*IpAddress::parse(address)), inside) << network << " " << address;
    }
}

}  // namespace
}  // namespace kova
