#include "support/stand_in_school.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "auth/session_store.hpp"
#include "modules/sign_in.hpp"
#include "platform/text.hpp"
#include "support/test_app.hpp"

namespace kova {

using Request = StandInSchool::Request;
using Fault = StandInSchool::Fault;
using Answer = StandInSchool::Answer;

KOVA_RECORD(Request, host, method, path, query, headers, body, connection, started_ms, ended_ms);
KOVA_RECORD(Fault, host | left_out_when_empty, path | left_out_when_empty, body, action, status | left_out_when_empty,
            times | left_out_when_empty);
KOVA_RECORD(Answer, url, method | left_out_when_empty, status, headers, body);

namespace {

struct Announcement {
    std::string control;
    StandInSchool::SettingValues environment;
    StandInSchool::SettingValues shared_cache;
};
KOVA_RECORD(Announcement, control, environment, shared_cache);

// Reads byte by byte up to the newline. When the school ends early this returns what came so far,
// and an empty or partial line then fails to parse in the constructor.
std::string read_line(int descriptor) {
    std::string line;
    for (char c = 0; read(descriptor, &c, 1) == 1 && c != '\n';) line += c;
    return line;
}

}  // namespace

/// The school ends when its standard input closes, so it does not outlive a test program that crashes either.
class StandInSchool::Process {
public:
    // Spawned on first use and ended with the program's other statics.
    static const Process& instance() {
        static const Process process;
        return process;
    }

    ~Process() {
        // The close must come first, as it is what ends the school: waiting before it would block
        // for good.
        close(channel_);
        waitpid(pid_, nullptr, 0);
    }

    Announcement announcement;
    http::Client client{http::make_transport(), {}};

private:
    Process() {
        start();
        auto announced = json::read<Announcement>(read_line(channel_));
        if (!announced) throw std::runtime_error("the stand-in school did not start");
        announcement = std::move(*announced);
        // The HTTP client takes its proxy and its certificates from the environment itself.
        for (const char* name : {"https_proxy", "http_proxy", "no_proxy", "SSL_CERT_FILE"}) {
            setenv(name, announcement.environment.at(name).c_str(), 1);
        }
    }

    void start() {
        std::array<int, 2> ends{};
        // Close-on-exec keeps the school from inheriting our end, which would hold its own
        // standard input open after we close ours.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
            throw std::runtime_error("socketpair");
        channel_ = ends[0];

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // One socket serves as both input and output, so the announcement comes back on the
        // channel whose closing ends the school.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        std::string program = KOVA_SCHOOL_PROGRAM;
        const std::array<char*, 2> arguments{program.data(), nullptr};
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
    }

    int channel_ = -1;
    pid_t pid_ = 0;
};

StandInSchool::StandInSchool() : process_(Process::instance()) {
    reset();
}

AppOptions StandInSchool::options(SettingValues settings) const {
    // Inserting leaves existing keys alone, so a setting given by the test wins over the school's
    // own.
    settings.insert(process_.announcement.environment.begin(), process_.announcement.environment.end());
    return test_options(std::move(settings));
}

StandInSchool::SettingValues StandInSchool::shared_cache_settings() const {
    return process_.announcement.shared_cache;
}

std::vector<Request> StandInSchool::requests(std::string_view piece) const {
    auto received = json::read<std::vector<Request>>(control("GET", "/requests")).value();
    std::erase_if(received, [&](const Request& request) {
        return text::find_ignoring_ascii_case(request.host + request.path, piece) == std::string_view::npos;
    });
    return received;
}

void StandInSchool::await_requests(std::string_view piece, std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (requests(piece).size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no request for " + std::string(piece));
        std::this_thread::sleep_for(10ms);
    }
}

// The number in flight rises only when a request starts, so counting at each start finds the peak.
// An end is exclusive, and a request without one is still open: for 0 to 10, 5 to 20 and 10 to 15
// ms the counts are 1, 2 and 2, so the answer is 2.
std::ptrdiff_t StandInSchool::most_in_flight(std::string_view piece) const {
    const auto received = requests(piece);
    std::ptrdiff_t most = 0;
    for (const auto& request : received) {
        const auto is_open = [time = request.started_ms](const Request& other) {
            return other.started_ms <= time && (!other.ended_ms || time < *other.ended_ms);
        };
        most = std::max(most, std::ranges::count_if(received, is_open));
    }
    return most;
}

void StandInSchool::fault(const Fault& fault) const {
    control("POST", "/faults", json::to_value(fault));
}

void StandInSchool::clear_faults() const {
    control("DELETE", "/faults");
}

void StandInSchool::publish(const Answer& answer) const {
    control("POST", "/answers", json::to_value(answer));
}

void StandInSchool::reset() const {
    control("POST", "/reset");
}

std::string StandInSchool::control(std::string method, std::string_view path, const json::Value& body) const {
    auto reply = process_.client.send({
        .method = std::move(method),
        .url = process_.announcement.control + std::string(path),
        .body = body.is_null() ? "" : json::write(body),
    });
    // Both a failed transfer and a refusal by the school throw, the first with the client's
    // message and the second with the reply's body.
    if (!reply || !reply->ok()) throw std::runtime_error(reply ? reply->body : reply.error().message);
    return std::move(reply->body);
}

SignedInUser sign_in_as(const AppState& app, const std::string& login) {
    const auto id =
        sign_in(app, std::make_shared<const Credentials>(login, SecretText(login)), [](SignInStep /*step*/) {});
    if (!id) throw std::runtime_error(login + " could not sign in");
    return {*id, load_session(app, *id)};
}

}  // namespace kova
