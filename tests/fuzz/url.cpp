// Addresses that pages link to and that redirects name: the first line is read, and the second resolved against it.
#include "platform/url.hpp"

#include <cstdint>
#include <stdexcept>
#include <tuple>

#include "tests/fuzz/fuzz_input.hpp"

namespace {

void check(const kova::Url& url) {
    // What the parser gives must read back as itself, or the host that was checked need not be the host reached.
    const auto again = kova::Url::parse(url.text());
    if (!again || again->text() != url.text() || again->host() != url.host()) {
        throw std::logic_error("a normalised address reads differently: " + url.text());
    }
    std::ignore = url.origin();
    std::ignore = kova::loggable_url(url.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const auto [base, reference] = fuzz::two_texts(fuzz::as_text(data, size));
    std::ignore = loggable_url(base);
    const auto url = Url::parse(base);
    if (!url) return 0;
    check(*url);
    if (const auto target = url->resolve(reference)) check(*target);
    return 0;
}
