// The build step that zips the workbook template: pack_workbook <archive> <entry>..., run in the folder of the entries.
// Pictures are stored, being compressed already; every other entry is deflated.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/zip.hpp"

namespace {

std::optional<std::string> read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool is_picture(std::string_view name) {
    return name.ends_with(".png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: pack_workbook <archive> <entry>...\n", stderr);
        return EXIT_FAILURE;
    }
    kova::zip::Writer writer;
    for (int index = 2; index < argc; ++index) {
        const std::string_view name = argv[index];
        auto bytes = read_file(argv[index]);
        if (!bytes || !writer.add({std::string(name), !is_picture(name)}, std::move(*bytes))) {
            std::fprintf(stderr, "pack_workbook: cannot add %s\n", argv[index]);
            return EXIT_FAILURE;
        }
    }
    const auto archive = std::move(writer).finish();
    std::ofstream output(argv[1], std::ios::binary | std::ios::trunc);
    if (!archive || !output.write(archive->data(), static_cast<std::streamsize>(archive->size())) || !output.flush()) {
        std::fprintf(stderr, "pack_workbook: cannot write %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
