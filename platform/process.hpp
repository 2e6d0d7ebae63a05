#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kova::process {

struct Finished {
    int exit_code = 0;
    std::string output;
};

enum class ChildFailure : std::uint8_t { not_started, timed_out, output_too_large, wait_failed };

/// For the log.
[[nodiscard]] std::string_view name_of(ChildFailure failure);

/// Runs `program` with `arguments`, writes `input` to its standard input and collects its standard output; standard
/// error goes nowhere. A child that outlives `limit` or writes more than `max_output` bytes is killed. Whatever
/// happens, the child is reaped before this returns. Any thread may call.
[[nodiscard]] std::expected<Finished, ChildFailure> run(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        std::string_view input, std::chrono::milliseconds limit,
                                                        std::size_t max_output);

/// Lets this process map at most `bytes` more memory than it has mapped now: past that, an allocation fails. Meant for
/// a child that reads hostile input, once it has started, so that what a sanitizer reserves at start is left out of the
/// count. False when the limit could not be set.
[[nodiscard]] bool limit_memory_growth(std::size_t bytes);

/// Kills this process once it has spent `time` more on the processors, whatever it is doing then. Meant for a child
/// that reads hostile input, like the limit above. False when the limit could not be set.
[[nodiscard]] bool limit_processor_time(std::chrono::nanoseconds time);

/// What this process's standard input holds until it ends, for a child: nothing when it cannot be read or holds more
/// than `max_bytes`.
[[nodiscard]] std::optional<std::string> read_standard_input(std::size_t max_bytes);

/// Writes all of `bytes` to this process's standard output. False when it could not.
[[nodiscard]] bool write_standard_output(std::string_view bytes);

/// The running program's own file.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> own_executable();

}  // namespace kova::process
