#pragma once

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace kova {

/// The children of this process that run now with `argument` on their command line: the readers of one kind, say.
inline std::set<pid_t> children_with(std::string_view argument) {
    std::set<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream listed(task.path() / "children");
        for (pid_t pid = 0; listed >> pid;) {
            // A child may end and be reaped while it is read, and the read then fails: it has simply gone. Copied
            // through a stream, the failure ends the copy, where reading the file's buffer by hand would throw.
            std::ostringstream arguments;
            arguments << std::ifstream(fmt::format("/proc/{}/cmdline", pid)).rdbuf();
            if (arguments.view().contains(argument)) children.insert(pid);
        }
    }
    return children;
}

/// Kills a child of this process and waits until it has ended, leaving it for its owner to reap.
inline void kill_and_await(pid_t child) {
    ::kill(child, SIGKILL);
    siginfo_t ended{};
    ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
}

}  // namespace kova
