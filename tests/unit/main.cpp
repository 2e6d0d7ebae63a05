#include <span>

#include <gmock/gmock.h>

#include "server/children.hpp"

// The server reads hostile documents in children of its own program, which here is this one.
int main(int argc, char** argv) {
    if (const auto exit_code = kova::server::run_as_child(std::span(argv, argc))) return *exit_code;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
