// JSON as request bodies, stored values and the hub's answers bring it: whatever is read must be written back the same.
#include "platform/json/json.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

enum class Colour { red, light_blue };
// One constant keeps its own name and the other is renamed, so both ways of naming are tried.
KOVA_ENUM(Colour, red, light_blue | json::marks::renamed("LightBlue"));

struct Point {
    double x = 0;
    std::int8_t y = 0;
    bool operator==(const Point&) const = default;
};
KOVA_RECORD(Point, x, y);

struct Label {
    std::string text;
    bool operator==(const Label&) const = default;
};
KOVA_RECORD(Label, text);

using Mark = std::variant<Point, Label>;
// The names stand in the order of the variant's alternatives, `Point` and then `Label`; keep the
// two in step.
KOVA_TAGGED(Mark, "kind", "point", "label");

struct Name {
    std::string name;
    bool operator==(const Name&) const = default;
};
KOVA_RECORD(Name, name);

// A number or a record, as the hub mixes them.
using Loose = std::variant<std::uint16_t, Name>;
// No field names the alternative here, so it has to be told from the value itself: a number up to
// 65535 or an object.
KOVA_UNTAGGED(Loose);

// Brings the field kinds together in one record: optional, list, map, enumeration and narrow
// integer, with both sorts of variant nested inside.
struct Everything {
    std::string name;
    std::optional<std::int64_t> count;
    std::vector<Mark> marks;
    std::map<std::string, Loose> extras;
    Colour colour = Colour::red;
    std::uint32_t small = 0;
    bool operator==(const Everything&) const = default;
};
KOVA_RECORD(Everything, name, count, marks | json::marks::may_be_missing, extras | json::marks::left_out_when_empty,
            colour | json::marks::may_be_missing, small | json::marks::may_be_missing);

// The second writing must also match the first text exactly. Equality alone would not show every
// change, as 0.0 and -0.0 compare equal.
template <class T>
void expect_round_trip(const T& value) {
    const std::string text = json::write(value);
    const auto again = json::read<T>(text);
    if (!again || !(*again == value) || json::write(*again) != text) throw std::logic_error("no round trip: " + text);
}

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view input = fuzz::as_text(data, size);
    if (const auto value = json::read<json::Value>(input)) {
        fuzz::expect_round_trip(*value);
    } else {
        // Refused input still has to yield an error whose message can be put together.
        std::ignore = value.error().message_with_path();
    }
    // Tried whether or not the reading above succeeded. Most JSON is no such record, and that is
    // not a failure.
    if (const auto record = json::read<fuzz::Everything>(input)) fuzz::expect_round_trip(*record);
    return 0;
}
