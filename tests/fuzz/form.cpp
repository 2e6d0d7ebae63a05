// Query strings and form bodies, as any client may send them.
#include "platform/json/form.hpp"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "platform/percent_encoding.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view input = fuzz::as_text(data, size);

    const FormFields fields = decode_form(input);
    // The fields are compared, not the texts, because different texts can decode to the same
    // fields.
    if (decode_form(encode_form(fields)) != fields) throw std::logic_error("a form does not survive its encoding");
    // Encoding first makes this hold for any bytes: "%" becomes "%25" and then "%" again. The raw
    // input below may hold broken escapes such as "%zz", so it only has to return.
    if (percent_decode(percent_encode(input)) != input) throw std::logic_error("bytes do not survive their encoding");
    std::ignore = percent_decode(input);
    std::ignore = json::read_form<std::map<std::string, std::string>>(input);
    return 0;
}
