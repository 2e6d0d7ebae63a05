#include "core/hub/answers.hpp"

#include <gtest/gtest.h>

namespace kova::hub {
namespace {

TEST(HubAnswers, ATokenIsOneWordOfAnAcceptedAnswer) {
    EXPECT_EQ(parse_hub_token(R"({"status_code":" 200","token":" abc "})"), "abc");
    for (const char* body : {R"({"status_code":"401","token":"abc"})", R"({"token":"a b"})", R"({"token":12})",
                             R"({"data":{"token":"abc"}})", "<html>"}) {
        EXPECT_FALSE(parse_hub_token(body)) << body;
    }
}

TEST(HubAnswers, TheLocatorNamesACalendarOrNothing) {
    const std::pair<std::string_view, std::string_view> answers[] = {
        {R"({"answer":" https://cal.example/42.ics "})", "https://cal.example/42.ics"},
        {R"({"answer":""})", ""},
        {R"({"answer":42})", ""},
        {"<html>", ""},
    };
    for (const auto& [body, address] : answers) EXPECT_EQ(parse_hub_calendar_answer(body), address) << body;
}

TEST(HubAnswers, UnusableResultsSayWhy) {
    EXPECT_EQ(parse_hub_results("<html>").error().message(), "NotJson");
    EXPECT_EQ(parse_hub_results(R"({"status_code":500,"data":[]})").error().message(), "Rejected(500)");
    EXPECT_EQ(parse_hub_results(R"({"data":{}})").error().message(), "Shape");
}

TEST(HubAnswers, UnitsAreReadWhateverTheTypesOfTheirMembers) {
    const auto units = parse_hub_results(R"({"data":[
        {"code":" FIP-INF110-2025 ","nom":"Réseaux","credit_presente":"3,5","credit_calcule":6,"semestre":"S10",
         "chrono_semestre":7,"annee":2025,"valide":"Validé"},
        {"code":"FIP-INF110-2024","credit_presente":"n/a","credit_calcule":"2","semestre":"S300","chrono_semestre":7.5},
        {"code":"FIP-MAT200","credit_presente":"inf","semestre":"S0","chrono_semestre":-1,"valide":true},
        {"code":"EVE-RENTREE"}, {"code":"--"}, {"nom":"Sans code"}, 3]})");
    const std::vector<HubUe> expected{
        {"INF110", "FIP-INF110-2025", "Réseaux", 3.5, "S10", 10, 7, "2025", "Validé"},
        {"INF110", "FIP-INF110-2024", "", 2, "S300"},
        {"MAT200", "FIP-MAT200", "", 0, "S0"},
    };
    EXPECT_EQ(units.value(), expected);
    EXPECT_EQ(hub_credit_map(expected), (std::map<std::string, double>{{"INF110", 3.5}}));
}

}  // namespace
}  // namespace kova::hub
