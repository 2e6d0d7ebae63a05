#include <gmock/gmock.h>

#include "modules/emargement/extraction.hpp"

// The server reads an attendance sheet in a child of its own program, which here is this one.
int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == kova::emargement::extract_sheet_argument) return kova::emargement::run_extract_sheet();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
