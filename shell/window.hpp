#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "cache_stamp.hpp"
#include "commands.hpp"

/// The program's windows: the main one on the server's pages, and file windows for its documents. Everything here runs
/// on the main thread.
namespace kova::shell {

struct MainWindowOptions {
    /// Cookies and storage, kept from one start to the next. Only its owner may enter it.
    std::filesystem::path profile_folder;
    std::filesystem::path cache_folder;
    /// The stored cache is cleared before the first page unless this build filled it.
    CacheStamp cache_stamp;
    /// Where file windows save what the server sends as attachments.
    std::filesystem::path downloads_folder;
};

/// The server that the main window shows.
struct ServerPages {
    /// The server's first page; the window keeps to addresses of this port (navigation.hpp).
    std::string address;
    std::uint16_t port = 0;
    /// Run first in every page of the main window.
    std::string page_script;
};

class Windows {
public:
    virtual ~Windows() = default;

    /// Loads the server's first page as soon as the web engine is ready for it. Once, before `run`.
    virtual void show(ServerPages pages) = 0;

    /// Until the main window is closed.
    virtual void run() = 0;
};

/// Opens the main window, blank until it is shown the server's pages: the web engine starts in the meantime, which
/// takes longer than the server. `services` answer the pages' commands, and must outlive the result.
[[nodiscard]] std::expected<std::unique_ptr<Windows>, std::string> open_main_window(MainWindowOptions options,
                                                                                    const DesktopServices& services);

/// Connects to the display. False when there is none to open a window on.
[[nodiscard]] bool connect_to_display(int& argc, char**& argv);

/// Hands `address` to the user's default handler for it. A failure is logged and otherwise ignored.
void open_outside(std::string_view address);

}  // namespace kova::shell
