#include <gtest/gtest.h>

#include "core/portal/context_script.hpp"
#include "core/portal/lost_session.hpp"

namespace kova {
namespace {

TEST(ContextScript, TheSignInReadsItMoreStrictlyThanThePhone) {
    using Value = std::optional<std::string_view>;
    const std::tuple<std::string_view, Value, Value> cases[] = {
        {"Id='42';Id='43';", "42", "42"},
        {"Id= \" 42\" ;", " 42", " 42"},
        {"Id=\"'42'\";", "'42'", "42"},
        {"Id=42", std::nullopt, "42"},
        {"Id=0;", std::nullopt, "0"},
        {"Id='';", std::nullopt, ""},
        {"Id = 42;", std::nullopt, std::nullopt},
    };
    for (auto [script, strict, lenient] : cases) {
        EXPECT_EQ(assigned_value(script, "Id"), strict) << script;
        EXPECT_EQ(context_assignment(script, "Id"), lenient) << script;
    }
}

TEST(LostSession, ErrorPagesCountInTheAddressOnly) {
    EXPECT_TRUE(portal_session_lost("<script>alert('Session perdue')</script>"));
    EXPECT_FALSE(portal_session_lost("Session Perdue, Session variable does not exist"));
    EXPECT_TRUE(portal_session_lost_or_op_error("", "https://p/OPErreur.aspx?errCode=1"));
    EXPECT_FALSE(portal_session_lost_or_op_error("OPErreur.aspx?errCode=1", "https://p/OPErreur.aspx?errCode=2"));
    EXPECT_TRUE(portal_session_lost_or_asp_error("", "https://p/commun/erreur.asp"));
    EXPECT_FALSE(portal_session_lost_or_asp_error("/commun/erreur.asp", "https://p/"));
}

}  // namespace
}  // namespace kova
