// The server without a window. See README.md.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/core.h>
#include <unistd.h>

#include "platform/crypto.hpp"
#include "platform/files.hpp"
#include "platform/json/json.hpp"
#include "server/children.hpp"
#include "server/start.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

constexpr int usage_error = 2;

// What the command line asks for. Without `data`, the options keep their default session folder
// and no key file is touched.
struct Arguments {
    bool shared = false;
    std::optional<fs::path> data;
};

// Written to standard output as one line of JSON, for whoever started the program: where to
// connect, the token, and the process to signal when it should stop.
struct Announcement {
    std::string url;
    std::string local_token;
    std::int64_t pid;
};
KOVA_RECORD(Announcement, url, local_token, pid);

// Returns nothing for an unknown word, or for `--data` as the last word. The word after `--data`
// is taken as the folder whatever it looks like, and a repeated `--data` replaces the earlier one.
std::optional<Arguments> parse_arguments(std::span<char*> words) {
    Arguments arguments;
    for (std::size_t index = 1; index < words.size(); ++index) {
        const std::string_view word = words[index];
        if (word == "--shared") {
            arguments.shared = true;
        } else if (word == "--data" && index + 1 < words.size()) {
            arguments.data = words[++index];
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

// Creates the key on the first run, then reads it back from the file in every case, so a first run
// uses exactly what later ones will find. A file that holds no valid key stops the program and is
// not overwritten, since a new key could not open what the old one sealed.
crypto::Key sealing_key(const fs::path& file) {
    if (!fs::exists(file)) {
        const auto written = files::replace(file, crypto::Key::random().bytes(), files::owner_only);
        if (!written) throw std::system_error(written.error(), file.string());
    }
    const auto key = crypto::Key::from_bytes(files::read(file).value_or(""));
    if (!key) throw std::runtime_error(file.string() + " holds no key");
    return *key;
}

AppOptions options_for(const Arguments& arguments) {
    AppOptions options{.config = Config::from_env(), .school = School::from_env()};
    // An unset `REDIS_URL` and an empty one count the same: the default backend stays.
    if (arguments.shared && !environment_variable("REDIS_URL").value_or("").empty()) options.backend = Backend::redis;
    if (arguments.data) {
        // The key is read once, here, and the callback hands out its own copy.
        options.session_folder = {*arguments.data, [key = sealing_key(*arguments.data / "seal.key")] { return key; }};
    }
    return options;
}

/// Threads inherit the mask, so this comes before any of them: the signals then reach `sigwait` and nobody else.
sigset_t hold_back_stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

void serve_until_told_to_stop(const Arguments& arguments) {
    const sigset_t stop_signals = hold_back_stop_signals();
    // Found from the executable's own path, so the working directory does not matter.
    const fs::path static_folder = fs::read_symlink("/proc/self/exe").parent_path() / "static";
    const auto started = arguments.shared ? server::start_shared_server(options_for(arguments), static_folder)
                                          : server::start_local_server(options_for(arguments), static_folder);
    if (!started) throw std::runtime_error("cannot listen: " + started.error());

    const server::RunningServer& running = **started;
    // Printed only once the server has started, so a reader may connect as soon as the line
    // arrives.
    fmt::print("{}\n", json::write(Announcement{running.origin(), running.app().local_token, ::getpid()}));
    // Output to a pipe is buffered in blocks, and the next step waits indefinitely, so without
    // this the reader would not get the line.
    std::fflush(stdout);

    int received = 0;
    sigwait(&stop_signals, &received);
}

}  // namespace
}  // namespace kova

int main(int argc, char** argv) try {
    kova::server::settle_allocator();
    // Has to come before the arguments are parsed, because words other than the two options are
    // refused there.
    if (const auto exit_code = kova::server::run_as_child(std::span(argv, argc))) return *exit_code;
    const auto arguments = kova::parse_arguments(std::span(argv, argc));
    if (!arguments) {
        fmt::print(stderr, "usage: kova-host [--shared] [--data DIR]\n");
        return kova::usage_error;
    }
    if (arguments->shared) kova::server::settle_shared_allocator(argv);
    kova::serve_until_told_to_stop(*arguments);
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    // Errors go to standard error, which leaves standard output to the announcement.
    fmt::print(stderr, "kova-host: {}\n", error.what());
    return EXIT_FAILURE;
}
