// libFuzzer bounds the time and memory of each input, so a fuzz target parses pages in place, where a fault shows.
#include "platform/html.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    kova::html::read_pages_in_this_bounded_process();
    return 0;
}
