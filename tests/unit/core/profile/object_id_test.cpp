#include "core/profile/object_id.hpp"

#include <gtest/gtest.h>

namespace kova::profile {
namespace {

TEST(ObjectId, ComesFromTheCallThatNamesTheWholeNumber) {
    constexpr std::string_view page = R"(
        addFrame('a.aspx?IdObjet=12&GObjet=11111111-1111-1111-1111-111111111111');
        addFrame('b.aspx?IdObjet=1&GObjet=none');
        addFrame('c.aspx?IdObjet=1&gobjet=ABCDEF01-2222-2222-2222-222222222222');)";
    EXPECT_EQ(hub_object_id(page, "1"), "ABCDEF01-2222-2222-2222-222222222222");
    EXPECT_EQ(hub_object_id(page, "2"), std::nullopt);
}

}  // namespace
}  // namespace kova::profile
