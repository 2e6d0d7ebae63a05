#include "modules/emargement/sheet_lookup.hpp"

#include <gmock/gmock.h>

#include "support/stand_in_school.hpp"

namespace kova::emargement {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct SheetLookupFailure : testing::Test, SchoolApp<> {
    SignedInUser user = sign_in();
};

// The log is all that tells why no sheet came, so it says what Moodle did, and never with the student's token.
TEST_F(SheetLookupFailure, SaysWhyMoodleGaveNoListing) {
    const std::string& token = user.session->moodle_token;
    ASSERT_FALSE(token.empty());
    const std::pair<std::string, testing::Matcher<std::string>> faults[] = {
        {"drop", AllOf(HasSubstr("/webservice/rest/server.php"), Not(HasSubstr(token)))},
        {"status", AllOf(Not(StartsWith("course ")), Not(HasSubstr("Service indisponible")))},
    };
    for (const auto& [action, says] : faults) {
        school.reset();
        school.fault({.path = "core_course_get_contents", .action = action});
        const auto lookup = lookup_sheet(app, *user.session);
        ASSERT_FALSE(lookup) << action;
        EXPECT_THAT(lookup.error().message, AllOf(Not(testing::IsEmpty()), says)) << action;
    }
}

}  // namespace
}  // namespace kova::emargement
