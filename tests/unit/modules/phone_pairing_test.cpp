/*
 * Checks that a pairing token is judged by length and alphabet alone, not by UUID layout:
 * thirty-six hyphens pass, while 35 or 37 characters, or one letter g, fail.
 */
#include "modules/phone_pairing.hpp"

#include <gtest/gtest.h>

namespace kova::pairing {
namespace {

TEST(PhonePairing, TokensAreThirtySixHexDigitsOrHyphens) {
    const std::pair<std::string, bool> tokens[] = {
        {"0b4c7a53-4a5e-4f0e-9d3b-2f3c9f1e2a77", true},
        {"0B4C7A53-4A5E-4F0E-9D3B-2F3C9F1E2A77", true},
        {std::string(36, '-'), true},
        {std::string(35, 'a'), false},
        {std::string(37, 'a'), false},
        {"0b4c7a53-4a5e-4f0e-9d3b-2f3c9f1e2a7g", false},
    };
    for (const auto& [token, valid] : tokens) EXPECT_EQ(valid_pair_token(token), valid) << token;
}

}  // namespace
}  // namespace kova::pairing
