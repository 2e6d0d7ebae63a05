// kova: the desktop program, or one of the children in which it reads hostile documents (server/children.hpp).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "desktop.hpp"
#include "identity.hpp"
#include "server/children.hpp"
#include "server/start.hpp"
#include "window.hpp"

#if defined(__SANITIZE_ADDRESS__)
// GTK, fontconfig and WebKit keep what they allocate for the life of the process and never free it, so the leak
// checker would fail every end of the desktop program. KOVA's own code is checked for leaks in kova-tests and
// kova-host, which run without them.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace kova::shell {
namespace {

namespace fs = std::filesystem;

/// The server serves the folder "static" of the working folder: the first of these, beside the executable, that has
/// one becomes the working folder.
void enter_static_folder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) return;
    const fs::path folder = executable.parent_path();
    const std::array candidates{folder / "../Resources", folder / "../lib" / product_name,
                                folder / "../lib" / package_name, folder};
    for (const auto& candidate : candidates) {
        if (fs::is_directory(candidate / "static", error)) {
            fs::current_path(candidate, error);
            return;
        }
    }
}

}  // namespace
}  // namespace kova::shell

int main(int argc, char** argv) {
    kova::server::settle_allocator();
    // Before GTK, which the child has no use for and which would want a display.
    if (const auto exit_code = kova::server::run_as_child(std::span(argv, argc))) return *exit_code;

    kova::shell::enter_static_folder();
    if (!kova::shell::connect_to_display(argc, argv)) {
        fmt::print(stderr,
                   "kova: no display to open the window on; set DISPLAY or WAYLAND_DISPLAY, or run kova-host\n");
        return EXIT_FAILURE;
    }
    return kova::shell::run_desktop();
}
