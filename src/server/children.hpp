#pragma once

#include <optional>
#include <span>

/// The program reads hostile documents in children of its own: started with one of their arguments, it is that child.
namespace kova::server {

/// Runs the child that `arguments` (the whole command line) name, and gives its exit code; nothing when they name
/// none. To be called first thing, before anything a child has no use for.
[[nodiscard]] std::optional<int> run_as_child(std::span<const char* const> arguments);

}  // namespace kova::server
