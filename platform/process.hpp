#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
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

enum class ChildFailure : std::uint8_t {
    not_started,
    timed_out,
    output_too_large,
    wait_failed,
    /// The child ended, or closed its end, before it had answered.
    ended,
};

/// For the log.
[[nodiscard]] std::string_view name_of(ChildFailure failure);

/// Runs `program` with `arguments`, writes `input` to its standard input and collects its standard output; standard
/// error goes nowhere. A child that outlives `limit` or writes more than `max_output` bytes is killed. Whatever
/// happens, the child is reaped before this returns. Any thread may call.
[[nodiscard]] std::expected<Finished, ChildFailure> run(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        std::string_view input, std::chrono::milliseconds limit,
                                                        std::size_t max_output);

/// How an exchange with a long-lived child failed.
struct ExchangeFailure {
    ChildFailure kind = ChildFailure::not_started;
    /// For a child that `ended`: its exit code, or the signal that killed it (and -1 for the other).
    int exit_code = -1;
    int signal = -1;
};

/// Long-lived children of one program, each taking one request after another on its standard input and answering on
/// its standard output (see `read_request` and `write_answer`). Children are started as they are needed, up to
/// `max_children`, and one left idle for `idle_lifetime` is ended when the pool is next used. One that ended while it
/// was idle is logged and replaced before it is handed anything. Any thread may call.
class ChildPool {
public:
    struct Settings {
        /// What the children are, for the log.
        std::string name;
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::size_t max_children = 1;
        std::chrono::seconds idle_lifetime{60};
    };

    explicit ChildPool(Settings settings);
    ChildPool(const ChildPool&) = delete;
    ChildPool& operator=(const ChildPool&) = delete;
    ~ChildPool();

    /// Hands `request` to an idle child, or to a new one while fewer than the maximum run, or else waits for one to be
    /// free; gives the child's answer. A child that fails in any way, takes longer than `limit` from when it was
    /// handed the request, or answers more than `max_answer` bytes is killed and reaped before this returns, and the
    /// next request goes to a fresh one: a request that cost one child its life is never handed to another. No lock
    /// is held while a child works.
    [[nodiscard]] std::expected<std::string, ExchangeFailure> exchange(std::string_view request, std::size_t max_answer,
                                                                       std::chrono::milliseconds limit);

private:
    class Worker;
    struct Idle;

    [[nodiscard]] std::expected<std::unique_ptr<Worker>, ExchangeFailure> take();
    /// An idle child, or else nothing once this caller may start one.
    [[nodiscard]] std::unique_ptr<Worker> take_idle_or_place();
    void give_back(std::unique_ptr<Worker> worker);
    void forget_one();

    Settings settings_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Idle> idle_;
    std::size_t running_ = 0;
};

/// For a child of a `ChildPool`: the next request, or nothing once the parent has gone, or when the request is not
/// well framed or holds more than `max_bytes`.
[[nodiscard]] std::optional<std::string> read_request(std::size_t max_bytes);

/// For a child of a `ChildPool`: answers the request just read. False when it could not.
[[nodiscard]] bool write_answer(std::string_view answer);

/// Lets this process map at most `bytes` more memory than it has mapped now: past that, an allocation fails. Meant for
/// a child that reads hostile input, once it has started, so that what a sanitizer reserves at start is left out of the
/// count. False when the limit could not be set.
[[nodiscard]] bool limit_memory_growth(std::size_t bytes);

/// Kills this process once it has spent `time` more on the processors, whatever it is doing then. Meant for a child
/// that reads hostile input, like the limit above. False when the limit could not be set.
[[nodiscard]] bool limit_processor_time(std::chrono::nanoseconds time);

/// A timer on this process's processor clock that kills it, for a child that takes one hostile input after another:
/// armed before each, disarmed after.
class ProcessorAlarm {
public:
    /// Nothing when the timer could not be made.
    [[nodiscard]] static std::optional<ProcessorAlarm> create();

    ProcessorAlarm(ProcessorAlarm&& other) noexcept;
    ProcessorAlarm& operator=(ProcessorAlarm&&) = delete;
    ~ProcessorAlarm();

    /// Kills this process once it has spent `time` more on the processors, unless disarmed first.
    [[nodiscard]] bool arm(std::chrono::nanoseconds time);
    [[nodiscard]] bool disarm();

private:
    explicit ProcessorAlarm(void* timer) : timer_(timer) {}

    void* timer_;
};

/// What this process's standard input holds until it ends, for a child: nothing when it cannot be read or holds more
/// than `max_bytes`.
[[nodiscard]] std::optional<std::string> read_standard_input(std::size_t max_bytes);

/// Writes all of `bytes` to this process's standard output. False when it could not.
[[nodiscard]] bool write_standard_output(std::string_view bytes);

/// The running program's own file.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> own_executable();

}  // namespace kova::process
