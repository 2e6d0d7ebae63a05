/*
 * Checks that cell text becomes a sorted list of lowercase, unaccented words, split at blanks,
 * hyphens and apostrophes, with repeats kept.
 */
#include "core/grades/name_key.hpp"

#include <gmock/gmock.h>

namespace kova::grades {
namespace {

using testing::ElementsAre;

TEST(NameKey, IgnoresAccentsCaseJoinersAndOrder) {
    EXPECT_THAT(normalise_cell_text(" Saint-Étienne\u00a0 NORD"), ElementsAre("etienne", "nord", "saint"));
    EXPECT_THAT(normalise_cell_text("D’Arvor d'Armor"), ElementsAre("armor", "arvor", "d", "d"));
}

}  // namespace
}  // namespace kova::grades
