/*
 * Checks the table that decides from a key's prefix whether its value is shared, personal or
 * local.
 */
#include "cache/key_classes.hpp"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(KeyClasses, ThePrivateRuleWinsWhereRulesOverlap) {
    using enum ShareClass;
    // A narrower prefix beats a wider one: "events:" is shared, yet "events:user:" is personal and
    // "events:blocked:" local. The prefix must stand at the start and in the same case, so
    // "flight:events:7" and "Events:7" are local. What no rule covers, the empty key included,
    // falls back to local, so a new kind of key stays on its instance until a rule says otherwise.
    // A bare prefix such as "fpc:" is enough to match.
    const std::pair<std::string_view, ShareClass> keys[] = {{"events:7:20250901", shared},
                                                            {"events:user:42:20250901:x", personal},
                                                            {"events:blocked:20250901", local},
                                                            {"annuaire_pages:a", shared},
                                                            {"annuaire_scan_session:42", local},
                                                            {"annuaire_lock:a", local},
                                                            {"ical:42", personal},
                                                            {"ical:dead:42", local},
                                                            {"profilelock:42", local},
                                                            {"rooms:map", shared},
                                                            {"roomsched:1:20250901", shared},
                                                            {"roombusycalc:20250901", shared},
                                                            {"roombusy2:20250901", local},
                                                            {"flight:events:7:20250901", local},
                                                            {"session:abc", local},
                                                            {"fpc:", shared},
                                                            {"Events:7", local},
                                                            {"", local}};
    for (auto [key, expected] : keys) EXPECT_EQ(share_class(key), expected) << key;
}

}  // namespace
}  // namespace kova
