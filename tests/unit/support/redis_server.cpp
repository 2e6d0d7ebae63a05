/*
 * Runs a real redis-server as a child process. The constructor tries random ports until a launch
 * succeeds, and a launch counts as done once the server's output, read through a pipe, says that
 * it is ready. Stopping kills the child but keeps the port, so a later start answers at the same
 * address.
 */
#include "support/redis_server.hpp"

#include <array>
#include <csignal>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kova {
namespace {

constexpr const char* loopback = "127.0.0.1";

/// False when the output ends first.
bool await_output(int descriptor, std::string_view piece) {
    std::string output;
    for (char c = 0; !output.ends_with(piece); output += c) {
        if (read(descriptor, &c, 1) != 1) return false;
    }
    return true;
}

}  // namespace

RedisServer::RedisServer() {
    // Below the ports that the system hands out, so that no connection takes ours while the server is stopped.
    std::uniform_int_distribution<std::uint16_t> ports(10'000, 32'000);
    std::random_device random;
    for (int attempt = 0; attempt < 10; ++attempt) {
        port_ = ports(random);
        if (launch()) return;
    }
    throw std::runtime_error("redis-server did not start");
}

RedisServer::~RedisServer() {
    stop();
}

void RedisServer::stop() {
    if (pid_ == 0) return;
    kill(pid_, SIGKILL);
    // Zeroing the pid makes a second stop, such as the destructor's after a test's own, do
    // nothing.
    waitpid(std::exchange(pid_, 0), nullptr, 0);
}

void RedisServer::start() {
    if (!launch()) throw std::runtime_error("redis-server did not start again");
}

std::string RedisServer::url() const {
    return std::string("redis://") + loopback + ":" + std::to_string(port_);
}

AppOptions RedisServer::backing(AppOptions options) const {
    options.backend = Backend::redis;
    options.config.redis_url = url();
    return options;
}

redis::Result RedisServer::call(const redis::Command& command) const {
    return redis::Client({.host = loopback, .port = port_}).call(command);
}

bool RedisServer::launch() {
    const auto port = std::to_string(port_);
    std::array<int, 2> output{};
    if (pipe2(output.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        // A test program that crashes takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The copy on standard output survives the exec, while both original ends of the pipe
        // close there.
        dup2(output[1], STDOUT_FILENO);
        execlp("redis-server", "redis-server", "--bind", loopback, "--port", port.c_str(), "--save", "", "--dir",
               folder_.path().c_str(), nullptr);
        _exit(EXIT_FAILURE);
    }
    pid_ = child;
    // Without this, a server that exits early would leave the read below waiting, as this process
    // would still hold a writing end.
    close(output[1]);
    const bool ready = await_output(output[0], "Ready to accept connections");
    close(output[0]);
    // Reaps the failed child, so that the constructor can try another port.
    if (!ready) stop();
    return ready;
}

}  // namespace kova
