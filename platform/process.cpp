#include "platform/process.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/descriptor.hpp"
#include "platform/log.hpp"

extern char** environ;

namespace kova::process {
namespace {

using Clock = std::chrono::steady_clock;

constexpr log::Target logger{"kova::platform::process"};

constexpr std::size_t read_chunk_bytes = 64 * 1024;

struct Pipe {
    Descriptor read;
    Descriptor write;
};

std::optional<Pipe> make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

// A closed pipe must give this thread EPIPE, not a signal that would end the program.
void feed(Descriptor input, std::string_view bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    while (!bytes.empty()) {
        const ssize_t written = ::write(input.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, int input,
                           int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child reads hostile documents: it gets none of this process's sockets or files.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The child starts with no blocked signal and the default actions, whatever this thread has set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    std::string name = program.string();
    std::vector<std::string> words = arguments;
    argv.push_back(name.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, name.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return std::nullopt;
    return pid;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<std::int64_t>(0, left));
}

/// Ends a child that is still running, and waits for it, so that it leaves no zombie behind.
void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The child ends here, one way or another, and is reaped.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (!exit_code_) kill_and_reap(pid_);
    }

    /// Its exit code once it has ended (-1 for a signal), or nothing while it runs.
    std::optional<int> poll_end() {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR) exit_code_ = -1;
        return exit_code_;
    }

private:
    pid_t pid_;
    std::optional<int> exit_code_;
};

enum class Read : std::uint8_t { more, done };

// Its output is closed, so the child is about to end; this waits for it without outliving the deadline.
std::expected<int, ChildFailure> wait_for_end(Child& child, Clock::time_point deadline) {
    constexpr int poll_interval_ms = 2;
    while (true) {
        if (const auto code = child.poll_end()) return *code;
        if (Clock::now() >= deadline) return std::unexpected(ChildFailure::timed_out);
        ::poll(nullptr, 0, poll_interval_ms);
    }
}

std::expected<Read, ChildFailure> read_some(int from, std::string& output, std::size_t max_output,
                                            Clock::time_point deadline) {
    std::array<char, read_chunk_bytes> chunk{};
    pollfd watched{.fd = from, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, remaining_ms(deadline));
    if (ready < 0)
        return errno == EINTR ? std::expected<Read, ChildFailure>(Read::more)
                              : std::unexpected(ChildFailure::wait_failed);
    if (ready == 0) return std::unexpected(ChildFailure::timed_out);
    const ssize_t count = ::read(from, chunk.data(), chunk.size());
    if (count < 0)
        return errno == EINTR ? std::expected<Read, ChildFailure>(Read::more)
                              : std::unexpected(ChildFailure::wait_failed);
    if (count == 0) return Read::done;
    if (output.size() + static_cast<std::size_t>(count) > max_output)
        return std::unexpected(ChildFailure::output_too_large);
    output.append(chunk.data(), static_cast<std::size_t>(count));
    return Read::more;
}

std::expected<Finished, ChildFailure> collect(Child& child, int from, std::size_t max_output,
                                              Clock::time_point deadline) {
    Finished finished;
    while (true) {
        const auto read = read_some(from, finished.output, max_output, deadline);
        if (!read) return std::unexpected(read.error());
        if (*read == Read::done) break;
    }
    const auto code = wait_for_end(child, deadline);
    if (!code) return std::unexpected(code.error());
    finished.exit_code = *code;
    return finished;
}

}  // namespace

std::string_view name_of(ChildFailure failure) {
    switch (failure) {
        case ChildFailure::not_started: return "not_started";
        case ChildFailure::timed_out: return "timed_out";
        case ChildFailure::output_too_large: return "output_too_large";
        case ChildFailure::wait_failed: return "wait_failed";
        case ChildFailure::ended: return "ended";
    }
    return {};
}

std::expected<Finished, ChildFailure> run(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments, std::string_view input,
                                          std::chrono::milliseconds limit, std::size_t max_output) {
    const auto deadline = Clock::now() + limit;
    auto to_child = make_pipe();
    auto from_child = make_pipe();
    if (!to_child || !from_child) return std::unexpected(ChildFailure::not_started);
    const auto pid = spawn(program, arguments, to_child->read.get(), from_child->write.get());
    if (!pid) return std::unexpected(ChildFailure::not_started);
    to_child->read = Descriptor();
    from_child->write = Descriptor();

    // The writer is joined after the child has ended, which breaks the pipe of a writer still blocked on it.
    std::jthread writer;
    Child child(*pid);
    writer = std::jthread(feed, std::move(to_child->write), input);
    auto result = collect(child, from_child->read.get(), max_output, deadline);
    return result;
}

bool limit_memory_growth(std::size_t bytes) {
    // The first number is the size of everything mapped, in pages.
    std::ifstream statm("/proc/self/statm");
    std::size_t mapped_pages = 0;
    if (!(statm >> mapped_pages)) return false;
    const auto page_bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    const rlim_t wanted = mapped_pages * page_bytes + bytes;
    // A tighter limit set before stays; infinity is the greatest value.
    limit.rlim_cur = std::min(limit.rlim_cur, wanted);
    limit.rlim_max = std::min(limit.rlim_max, wanted);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

bool limit_processor_time(std::chrono::nanoseconds time) {
    // A signal that cannot be caught: nothing that the process runs, however it loops, can outrun it.
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGKILL;
    timer_t timer{};
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    itimerspec due{};
    due.it_value.tv_sec = seconds.count();
    due.it_value.tv_nsec = (time - seconds).count();
    // A zero time would disarm the timer rather than fire it.
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
    return ::timer_settime(timer, 0, &due, nullptr) == 0;
}

// A message, either way, is its length in this machine's order and then its bytes.
using MessageSize = std::uint64_t;

/// A child of the pool, reached through one socket that is both its standard input and output.
class ChildPool::Worker {
public:
    static std::expected<std::unique_ptr<Worker>, ExchangeFailure> start(const Settings& settings) {
        std::array<int, 2> ends{};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            return std::unexpected(ExchangeFailure{});
        }
        Descriptor ours(ends[0]);
        const Descriptor theirs(ends[1]);
        // A stalled child must leave this side free to give up at its deadline.
        if (::fcntl(ours.get(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(ExchangeFailure{});
        const auto pid = spawn(settings.program, settings.arguments, theirs.get(), theirs.get());
        if (!pid) return std::unexpected(ExchangeFailure{});
        return std::make_unique<Worker>(*pid, std::move(ours));
    }

    Worker(pid_t pid, Descriptor socket) : pid_(pid), socket_(std::move(socket)) {}

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        if (!ended_) kill_and_reap(pid_);
    }

    std::expected<std::string, ExchangeFailure> exchange(std::string_view request, std::size_t max_answer,
                                                         Clock::time_point deadline) {
        const MessageSize request_size = request.size();
        std::array<char, sizeof(MessageSize)> head{};
        std::memcpy(head.data(), &request_size, sizeof request_size);
        if (auto sent = send_all({head.data(), head.size()}, deadline); !sent) return std::unexpected(sent.error());
        if (auto sent = send_all(request, deadline); !sent) return std::unexpected(sent.error());

        if (auto got = receive_all(head.data(), head.size(), deadline); !got) return std::unexpected(got.error());
        MessageSize answer_size = 0;
        std::memcpy(&answer_size, head.data(), sizeof answer_size);
        if (answer_size > max_answer) return std::unexpected(ExchangeFailure{.kind = ChildFailure::output_too_large});
        std::string answer(answer_size, '\0');
        if (auto got = receive_all(answer.data(), answer.size(), deadline); !got) return std::unexpected(got.error());
        return answer;
    }

    /// How the child ended, when it has ended or is ending: an idle child writes nothing, so anything to read on its
    /// socket is the end of it. The kernel is asked too, since a process that the child started may still hold the
    /// socket open after the child itself has gone. Nothing while it waits for a request.
    std::optional<ExchangeFailure> end_while_idle() {
        // A child that has closed its end is gone in a moment; one that is stuck past this is killed.
        constexpr auto reaping_limit = std::chrono::seconds(1);
        pollfd watched{.fd = socket_.get(), .events = POLLIN, .revents = 0};
        if (::poll(&watched, 1, 0) == 0 && !has_ended()) return std::nullopt;
        return ending(Clock::now() + reaping_limit);
    }

private:
    /// Whether the child has ended, leaving it to `ending` to reap.
    [[nodiscard]] bool has_ended() const {
        siginfo_t ended{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               ended.si_pid == pid_;
    }

    /// Waits for the socket to be ready for `events`, up to the deadline.
    std::expected<void, ExchangeFailure> wait_for(short events, Clock::time_point deadline) {
        pollfd watched{.fd = socket_.get(), .events = events, .revents = 0};
        while (true) {
            const int ready = ::poll(&watched, 1, remaining_ms(deadline));
            if (ready > 0) return {};
            if (ready == 0) return std::unexpected(ExchangeFailure{.kind = ChildFailure::timed_out});
            if (errno != EINTR) return std::unexpected(ExchangeFailure{.kind = ChildFailure::wait_failed});
        }
    }

    std::expected<void, ExchangeFailure> send_all(std::string_view bytes, Clock::time_point deadline) {
        while (!bytes.empty()) {
            // A child that has gone must give this thread an error, not a signal that would end the program.
            const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            } else if (errno == EAGAIN || errno == EINTR) {
                if (auto ready = wait_for(POLLOUT, deadline); !ready) return ready;
            } else {
                return std::unexpected(ending(deadline));
            }
        }
        return {};
    }

    std::expected<void, ExchangeFailure> receive_all(char* into, std::size_t size, Clock::time_point deadline) {
        while (size > 0) {
            const ssize_t count = ::recv(socket_.get(), into, size, 0);
            if (count > 0) {
                into += count;
                size -= static_cast<std::size_t>(count);
            } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (auto ready = wait_for(POLLIN, deadline); !ready) return ready;
            } else {
                return std::unexpected(ending(deadline));
            }
        }
        return {};
    }

    /// The child has closed its end, so it is ending or has ended: how, once it is reaped.
    ExchangeFailure ending(Clock::time_point deadline) {
        constexpr int poll_interval_ms = 2;
        ExchangeFailure failure{.kind = ChildFailure::ended};
        while (true) {
            int status = 0;
            const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
            if (reaped == pid_) {
                ended_ = true;
                if (WIFEXITED(status)) failure.exit_code = WEXITSTATUS(status);
                if (WIFSIGNALED(status)) failure.signal = WTERMSIG(status);
                return failure;
            }
            if ((reaped < 0 && errno != EINTR) || Clock::now() >= deadline) return failure;
            ::poll(nullptr, 0, poll_interval_ms);
        }
    }

    pid_t pid_;
    Descriptor socket_;
    bool ended_ = false;
};

namespace {

/// Killed by the kernel for its memory, say, or by an operator: nothing that it was asked did this, and an operator
/// should be able to tell.
void log_end_while_idle(std::string_view child, const ExchangeFailure& end) {
    constexpr std::string_view message = "process: child ended while idle";
    if (end.signal >= 0) {
        logger.warn(message, {{"child", child}, {"signal", end.signal}});
    } else if (end.exit_code >= 0) {
        logger.warn(message, {{"child", child}, {"exit_code", end.exit_code}});
    } else {
        logger.warn(message, {{"child", child}});
    }
}

}  // namespace

struct ChildPool::Idle {
    std::unique_ptr<Worker> worker;
    Clock::time_point since;
};

ChildPool::ChildPool(Settings settings) : settings_(std::move(settings)) {}

ChildPool::~ChildPool() = default;

std::expected<std::string, ExchangeFailure> ChildPool::exchange(std::string_view request, std::size_t max_answer,
                                                                std::chrono::milliseconds limit) {
    auto worker = take();
    if (!worker) return std::unexpected(worker.error());
    // The time spent waiting for a free child is not this child's to answer for.
    auto answer = (*worker)->exchange(request, max_answer, Clock::now() + limit);
    if (answer) {
        give_back(std::move(*worker));
    } else {
        worker->reset();
        forget_one();
    }
    return answer;
}

std::expected<std::unique_ptr<ChildPool::Worker>, ExchangeFailure> ChildPool::take() {
    while (auto idle = take_idle_or_place()) {
        const auto end = idle->end_while_idle();
        if (!end) return idle;
        log_end_while_idle(settings_.name, *end);
        idle.reset();
        forget_one();
    }
    auto started = Worker::start(settings_);
    if (!started) forget_one();
    return started;
}

std::unique_ptr<ChildPool::Worker> ChildPool::take_idle_or_place() {
    // Children that have been idle too long end here, once the lock is released.
    std::vector<Idle> expired;
    std::unique_lock lock(mutex_);
    const auto oldest_kept = Clock::now() - settings_.idle_lifetime;
    // The idle are kept in the order they came back, and the last to come back goes out first.
    const auto kept = std::ranges::find_if(idle_, [&](const Idle& idle) { return idle.since >= oldest_kept; });
    std::move(idle_.begin(), kept, std::back_inserter(expired));
    idle_.erase(idle_.begin(), kept);
    running_ -= expired.size();

    freed_.wait(lock, [&] { return !idle_.empty() || running_ < settings_.max_children; });
    if (idle_.empty()) {
        ++running_;
        return nullptr;
    }
    auto worker = std::move(idle_.back().worker);
    idle_.pop_back();
    return worker;
}

void ChildPool::give_back(std::unique_ptr<Worker> worker) {
    const std::scoped_lock lock(mutex_);
    idle_.push_back({std::move(worker), Clock::now()});
    freed_.notify_one();
}

void ChildPool::forget_one() {
    const std::scoped_lock lock(mutex_);
    --running_;
    freed_.notify_one();
}

std::optional<std::string> read_request(std::size_t max_bytes) {
    const auto read_exactly = [](char* into, std::size_t size) {
        while (size > 0) {
            const ssize_t count = ::read(STDIN_FILENO, into, size);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            into += count;
            size -= static_cast<std::size_t>(count);
        }
        return true;
    };
    MessageSize size = 0;
    std::array<char, sizeof size> head{};
    if (!read_exactly(head.data(), head.size())) return std::nullopt;
    std::memcpy(&size, head.data(), sizeof size);
    if (size > max_bytes) return std::nullopt;
    std::string request(size, '\0');
    if (!read_exactly(request.data(), request.size())) return std::nullopt;
    return request;
}

bool write_answer(std::string_view answer) {
    const MessageSize size = answer.size();
    std::array<char, sizeof size> head{};
    std::memcpy(head.data(), &size, sizeof size);
    return write_standard_output({head.data(), head.size()}) && write_standard_output(answer);
}

std::optional<ProcessorAlarm> ProcessorAlarm::create() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGKILL;
    timer_t timer{};
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) return std::nullopt;
    return ProcessorAlarm(timer);
}

ProcessorAlarm::ProcessorAlarm(ProcessorAlarm&& other) noexcept : timer_(std::exchange(other.timer_, nullptr)) {}

ProcessorAlarm::~ProcessorAlarm() {
    if (timer_ != nullptr) ::timer_delete(static_cast<timer_t>(timer_));
}

bool ProcessorAlarm::arm(std::chrono::nanoseconds time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    itimerspec due{};
    due.it_value.tv_sec = seconds.count();
    due.it_value.tv_nsec = (time - seconds).count();
    // A zero time would disarm the timer rather than fire it.
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
    return ::timer_settime(static_cast<timer_t>(timer_), 0, &due, nullptr) == 0;
}

bool ProcessorAlarm::disarm() {
    const itimerspec never{};
    return ::timer_settime(static_cast<timer_t>(timer_), 0, &never, nullptr) == 0;
}

std::optional<std::string> read_standard_input(std::size_t max_bytes) {
    std::string bytes;
    std::array<char, read_chunk_bytes> chunk{};
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
        if (bytes.size() > max_bytes) return std::nullopt;
    }
}

bool write_standard_output(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::expected<std::filesystem::path, std::error_code> own_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(error);
    return path;
}

}  // namespace kova::process
