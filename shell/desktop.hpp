#pragma once

/// The desktop program, once the display is there: the server on a loopback port and the main window on it.
namespace kova::shell {

/// Runs until the main window is closed, and gives the process's exit status. A start-up failure is written to
/// standard error. A missing credential store or settings file, or an unreadable saved session, is no failure.
[[nodiscard]] int run_desktop();

}  // namespace kova::shell
