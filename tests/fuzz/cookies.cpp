// Cookie headers that browsers send us, and Set-Cookie headers that the school's servers send.
#include <cstdint>
#include <string_view>
#include <tuple>

#include "auth/portal_cookies.hpp"
#include "platform/http/cookie_jar.hpp"
#include "platform/http/request.hpp"
#include "platform/text.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view input = fuzz::as_text(data, size);
    std::ignore = http::find_cookie(input, "kova_session");
    std::ignore = parse_cookie_header(input);

    // Static, so that the two fixed addresses are parsed once and not for each input.
    static const Url from = Url::parse("https://veld.norvane.example/OpDotNet/Noyau/Login.aspx").value();
    static const Url elsewhere = Url::parse("http://cas.norvane.example/").value();
    http::CookieJar jar;
    // Every line counts as one Set-Cookie header from the same page, so a later line can meet
    // cookies left by earlier ones. The jar is new for each input.
    for (const std::string_view line : text::split(input, "\n")) jar.store(from, line);
    std::ignore = jar.header_for(from);
    // Another host over plain http, which set none of these cookies.
    std::ignore = jar.header_for(elsewhere);
    return 0;
}
