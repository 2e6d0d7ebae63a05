// The portal's context script and the pages that tell of a lost session; the hub's answers, its calendar locator's
// among them; Moodle's launch token.
#include <cstdint>
#include <tuple>

#include "core/hub/answers.hpp"
#include "core/moodle/launch_token.hpp"
#include "core/portal/context_script.hpp"
#include "core/portal/lost_session.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view body = fuzz::as_text(data, size);
    std::ignore = context_assignment(body, context_user_id);
    std::ignore = assigned_value(body, context_group_id);
    std::ignore = portal_session_lost_or_op_error(body, "https://veld.norvane.example/OpDotNet/Error.aspx");
    std::ignore = portal_session_lost_or_asp_error(body, "");
    std::ignore = hub::parse_hub_token(body);
    if (const auto units = hub::parse_hub_results(body)) std::ignore = hub::hub_credit_map(*units);
    std::ignore = hub::parse_hub_calendar_answer(body);
    std::ignore = moodle::decode_launch_token(body);
    std::ignore = moodle::token_from_text(body);
    std::ignore = moodle::token_from_page(body);
    return 0;
}
