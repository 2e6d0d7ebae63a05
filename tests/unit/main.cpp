#include <gmock/gmock.h>

#include "modules/emargement/extraction.hpp"
#include "modules/emargement/letterhead.hpp"

// The server reads an attendance sheet and stamps one in children of its own program, which here is this one.
int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == kova::emargement::extract_sheet_argument) return kova::emargement::run_extract_sheet();
    if (argc == 2 && argv[1] == kova::emargement::stamp_letterhead_argument)
        return kova::emargement::run_stamp_letterhead();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
