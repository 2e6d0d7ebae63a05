// The messages that pages send down the main window's command channel: the page's address on the first line, the
// message after it.
#include <cstdint>
#include <string>
#include <tuple>

#include "commands.hpp"
#include "notifier.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

class SilentNotifier final : public shell::Notifier {
public:
    void notify(std::string_view /*title*/, std::string_view /*body*/) override {}
};

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const auto [page_url, message] = fuzz::two_texts(fuzz::as_text(data, size));
    fuzz::SilentNotifier notifier;
    const shell::DesktopServices services{.notifier = notifier, .open_outside = [](std::string_view) {}};
    for (const std::string_view window : {"main", "other"}) {
        const shell::Caller caller{.window_label = window, .webview_label = window, .page_url = page_url};
        std::ignore = shell::run_command(services, caller, message);
    }
    std::ignore = shell::glob_matches(page_url, message);
    return 0;
}
