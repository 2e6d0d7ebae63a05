#include "page_script.hpp"

#include <gmock/gmock.h>

namespace kova::shell {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(PageScript, CarriesTheTokenAsAStringLiteral) {
    const auto script = init_script("0123456789abcdef4123456789abcdef");
    EXPECT_THAT(script, HasSubstr(R"(window.__KOVA_LOCAL = "0123456789abcdef4123456789abcdef";)"));
    EXPECT_THAT(init_script(R"(a"b\c)"), HasSubstr(R"(window.__KOVA_LOCAL = "a\"b\\c";)"));
    EXPECT_THAT(script, HasSubstr("/static/notifier.js"));
    EXPECT_THAT(std::string(desktop_interface_script()), HasSubstr("kovaDesktop"));
}

}  // namespace
}  // namespace kova::shell
