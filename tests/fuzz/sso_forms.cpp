// The forms of the single sign-on's pages: the first line is the page's address, the rest the page.
#include "auth/sso_forms.hpp"

#include <cstdint>
#include <tuple>

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const auto [page_url, page] = fuzz::two_texts(fuzz::as_text(data, size));
    std::ignore = resolve_url(page, page_url);
    std::ignore = resolve_url_lenient(page, page_url);
    std::ignore = parse_cas_form(page, page_url);
    std::ignore = parse_saml_request_form(page);
    std::ignore = parse_saml_response_form(page);
    std::ignore = parse_auto_form(page, page_url);
    std::ignore = parse_cas_form_unescaped(page, page_url);
    std::ignore = parse_auto_form_unescaped(page, page_url);
    std::ignore = form_action_url(page, page_url);
    std::ignore = parse_bridge_form(page);
    return 0;
}
