/*
 * Checks which dash-separated part of a full course code is taken as the code proper.
 */
#include "core/catalogue/full_code.hpp"

#include <utility>

#include <gtest/gtest.h>

namespace kova::catalogue {
namespace {

TEST(FullCode, GivesThePartThatLooksLikeACode) {
    // Position alone does not decide: "A-BB-CC-D" gives the third part but "A-BB-C-DD" the second.
    // A year is dropped beside another part and kept when it stands alone. Parts are trimmed, and
    // if all are blank the result is empty.
    const std::pair<std::string_view, std::string_view> codes[] = {{"ING-INF110-2025", "INF110"},
                                                                   {" ING - INF110 -B- ", "INF110"},
                                                                   {"ING-STAGE-FR", "STAGE"},
                                                                   {"INF110-FR", "FR"},
                                                                   {"ING-2025", "ING"},
                                                                   {"2025", "2025"},
                                                                   {"A-B-C", "B"},
                                                                   {"A-BB-CC-D", "CC"},
                                                                   {"A-BB-C-DD", "BB"},
                                                                   {"- -", ""}};
    for (const auto& [full_code, code] : codes) EXPECT_EQ(code_from_full_code(full_code), code) << full_code;
}

}  // namespace
}  // namespace kova::catalogue
