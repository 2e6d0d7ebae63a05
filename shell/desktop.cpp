#include "desktop.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <fmt/core.h>
#include <glib.h>

#include "identity.hpp"
#include "keyring.hpp"
#include "page_script.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "server/start.hpp"
#include "settings_file.hpp"
#include "window.hpp"

namespace kova::shell {
namespace {

namespace fs = std::filesystem;

/// Where the server listened last time. Its origin is the pages' origin: on another port the preferences and the
/// notifier's memory would be out of reach, and a grade published in between would never be announced.
constexpr std::string_view port_file_name = "port";
/// In the cache folder: the build that filled the window's cache.
constexpr std::string_view cache_stamp_file_name = "build";
/// Served from the working folder, with the pages that the program holds itself.
constexpr std::string_view static_folder = "static";

struct Folders {
    fs::path data;
    fs::path config;
    fs::path cache;
    fs::path downloads;
};

Folders xdg_folders() {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return {.data = fs::path(g_get_user_data_dir()) / application_id,
            .config = fs::path(g_get_user_config_dir()) / application_id,
            .cache = fs::path(g_get_user_cache_dir()) / application_id,
            .downloads = downloads != nullptr ? fs::path(downloads) : fs::path(g_get_home_dir()) / "Downloads"};
}

/// The sealed sessions and the window's cookies lie here: its owner alone may enter.
std::expected<void, std::string> make_private_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) fs::permissions(folder, fs::perms::owner_all, error);
    if (error) return std::unexpected(fmt::format("{}: {}", folder.string(), error.message()));
    return {};
}

/// The settings file and the signature key go to `Config` from memory: set in the environment, they would reach every
/// process that the program starts, the web processes and the user's browser included.
Settings desktop_settings(const Folders& folders, const SecretStore& store) {
    auto values = load_settings_file(folders.config, environment_variable);
    for (auto& [name, value] : signature_settings(store)) values.insert_or_assign(name, std::move(value));
    return settings_from(std::move(values), environment_variable);
}

std::uint16_t previous_port(const fs::path& data) {
    const auto text = files::read(data / port_file_name);
    return text ? text::parse<std::uint16_t>(text::trim(*text)).value_or(0) : 0;
}

void remember_port(const fs::path& data, std::uint16_t port) {
    if (previous_port(data) == port) return;
    (void)files::replace(data / port_file_name, fmt::format("{}\n", port), files::owner_only);
}

fs::path running_program() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

}  // namespace

int run_desktop() {
    const auto folders = xdg_folders();
    if (auto made = make_private_folder(folders.data); !made) {
        fmt::print(stderr, "Failed to setup app: {}\n", made.error());
        return EXIT_FAILURE;
    }
    const auto notifier = make_desktop_notifier();
    const DesktopServices services{.notifier = *notifier, .open_outside = open_outside};
    // The window first: its web engine takes longer to start than the keyring and the server, which start meanwhile.
    auto windows = open_main_window({.profile_folder = folders.data / "web",
                                     .cache_folder = folders.cache,
                                     .cache_stamp = {.file = folders.cache / cache_stamp_file_name,
                                                     .build = build_fingerprint({running_program(), static_folder})},
                                     .downloads_folder = folders.downloads},
                                    services);
    if (!windows) {
        fmt::print(stderr, "Failed to setup app: {}\n", windows.error());
        return EXIT_FAILURE;
    }

    const auto store = make_credential_store(std::string(application_id));
    const auto settings = desktop_settings(folders, *store);
    SealKeyProvider seal_keys(*store);
    AppOptions options{
        .config = Config::from_env(settings),
        .school = School::from_env(),
        .session_folder = SessionFolder{folders.data, [&seal_keys] { return seal_keys.session_seal_key(); }},
    };
    const auto server = server::start_local_server(std::move(options), static_folder, previous_port(folders.data));
    if (!server) {
        fmt::print(stderr, "local server failed to start: {}\n", server.error());
        return EXIT_FAILURE;
    }
    const server::RunningServer& running = **server;
    remember_port(folders.data, running.port());

    (*windows)->show({.address = running.origin() + "/",
                      .port = running.port(),
                      .page_script = init_script(running.app().local_token)});
    (*windows)->run();
    return EXIT_SUCCESS;
}

}  // namespace kova::shell
