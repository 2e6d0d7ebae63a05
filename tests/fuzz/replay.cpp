// Runs a fuzz target once over each file named on the command line, as libFuzzer does when it is given files.
#include <cstdint>
#include <span>
#include <tuple>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "tests/fuzz/fuzz_input.hpp"

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    for (const char* path : std::span(argv, argc).subspan(1)) {
        const auto contents = kova::files::read(path);
        if (!contents) {
            fmt::print(stderr, "cannot read {}: {}\n", path, contents.error().message());
            return 1;
        }
        std::ignore = LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(contents->data()), contents->size());
    }
    return 0;
}
