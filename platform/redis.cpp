#include "platform/redis.hpp"

#include <csignal>
#include <new>
#include <utility>

#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <poll.h>

#include "platform/percent_encoding.hpp"
#include "platform/text.hpp"

namespace kova::redis {
namespace {

constexpr timeval time_limit{.tv_sec = 3, .tv_usec = 0};
constexpr std::size_t max_idle_connections = 256;
// The reader allocates an array whole as soon as its header comes, so that "*300000000" alone would take gigabytes.
// What the cache stores are sets, lists and hashes of a few thousand members at most.
constexpr std::size_t max_reply_elements = std::size_t{1} << 20;

/// What the arrays of the reply being read may still hold, all of them together.
struct ElementBudget {
    std::size_t left = max_reply_elements;
    bool spent = false;
};

// The reader's own functions, which hiredis does not name, as the first connection finds them.
const redisReplyObjectFunctions* plain_functions = nullptr;

void* create_capped_array(const redisReadTask* task, int elements) {
    auto* budget = static_cast<ElementBudget*>(task->privdata);
    if (elements < 0 || static_cast<std::size_t>(elements) > budget->left) {
        budget->spent = true;
        return nullptr;
    }
    budget->left -= static_cast<std::size_t>(elements);
    return plain_functions->createArray(task, elements);
}

const redisReplyObjectFunctions* capped_functions(const redisReplyObjectFunctions* plain) {
    static const redisReplyObjectFunctions capped = [plain] {
        plain_functions = plain;
        redisReplyObjectFunctions functions = *plain;
        functions.createArray = create_capped_array;
        return functions;
    }();
    return &capped;
}

Result convert(const redisReply& raw) {
    Reply reply;
    switch (raw.type) {
        case REDIS_REPLY_ERROR: return std::unexpected(std::string(raw.str, raw.len));
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS: reply.text.emplace(raw.str, raw.len); break;
        case REDIS_REPLY_INTEGER: reply.integer = raw.integer; break;
        case REDIS_REPLY_ARRAY:
            for (const redisReply* raw_element : std::span(raw.element, raw.elements)) {
                auto element = convert(*raw_element);
                if (!element) return element;
                reply.elements.push_back(std::move(*element));
            }
            break;
        default: break;
    }
    return reply;
}

}  // namespace

std::optional<Address> Address::parse(std::string_view url) {
    auto rest = text::strip_prefix(text::trim(url), "redis://");
    if (!rest) return std::nullopt;

    Address address;
    if (const auto login = text::rsplit_once(*rest, "@")) {
        const auto credentials = text::split_once(login->before, ":").value_or(text::Halves{login->before, ""});
        address.user = percent_decode(credentials.before);
        address.password = percent_decode(credentials.after);
        rest = login->after;
    }
    auto [host, path] = text::split_once(*rest, "/").value_or(text::Halves{*rest, ""});
    const auto database = path.empty() ? address.database : text::parse<unsigned>(path);
    std::optional port = address.port;
    if (const auto halves = text::rsplit_once(host, ":"); halves && !host.ends_with(']')) {
        host = halves->before;
        port = text::parse<std::uint16_t>(halves->after);
    }
    if (host.empty() || !port || !database) return std::nullopt;

    address.host = text::trim(host, "[]");
    address.port = *port;
    address.database = *database;
    return address;
}

class Client::Connection {
public:
    /// Check `is_broken` before use.
    explicit Connection(const Address& address)
        : context_(redisConnectWithTimeout(address.host.c_str(), address.port, time_limit), redisFree) {
        if (!context_) throw std::bad_alloc();
        if (is_broken()) return;
        redisSetTimeout(context_.get(), time_limit);
        ::fcntl(context_->fd, F_SETFD, FD_CLOEXEC);
        // hiredis only reads through this table, though it does not declare it constant.
        context_->reader->fn = const_cast<redisReplyObjectFunctions*>(capped_functions(context_->reader->fn));
        context_->reader->privdata = &budget_;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] bool is_broken() const { return context_->err != 0; }

    /// Nothing is due on an idle connection, so anything to read means that the server has closed it.
    [[nodiscard]] bool was_closed() const {
        pollfd watched{.fd = context_->fd, .events = POLLIN};
        return ::poll(&watched, 1, 0) != 0;
    }

    [[nodiscard]] Result sign_in(const Address& address) {
        const auto database = std::to_string(address.database);
        std::vector<Command> commands;
        if (!address.password.empty()) {
            commands.push_back(address.user.empty() ? Command{"AUTH", address.password}
                                                    : Command{"AUTH", address.user, address.password});
        }
        if (address.database != 0) commands.push_back({"SELECT", database});
        return exchange(commands);
    }

    /// Sends all at once, and gives the first error or else the last reply.
    [[nodiscard]] Result exchange(std::span<const Command> commands) {
        if (is_broken()) return std::unexpected(context_->errstr);
        for (const auto& command : commands) append(command);
        Result result;
        for (std::size_t due = commands.size(); due > 0; --due) {
            void* raw = nullptr;
            budget_ = ElementBudget();
            if (redisGetReply(context_.get(), &raw) != REDIS_OK) {
                return std::unexpected(budget_.spent ? "reply of too many elements" : context_->errstr);
            }
            const std::unique_ptr<redisReply, void (*)(void*)> reply(static_cast<redisReply*>(raw), freeReplyObject);
            if (result) result = convert(*reply);
        }
        drop_spent_buffer();
        return result;
    }

private:
    /// The reader keeps the buffer that its largest reply needed, and hiredis trims it only on the next read. A
    /// connection can wait in the pool for long, and a pool of them, each holding the last large value that it read,
    /// would keep megabytes that nobody uses: the buffer goes as soon as the replies are read, as hiredis would do.
    void drop_spent_buffer() {
        auto*& reader = context_->reader;
        if (reader->pos != reader->len || sdsalloc(reader->buf) <= reader->maxbuf) return;
        auto* fresh = redisReaderCreateWithFunctions(reader->fn);
        if (!fresh) return;
        fresh->privdata = reader->privdata;
        redisReaderFree(reader);
        reader = fresh;
    }

    void append(const Command& command) {
        std::vector<const char*> arguments;
        std::vector<std::size_t> lengths;
        for (const auto argument : command) {
            arguments.push_back(argument.empty() ? "" : argument.data());
            lengths.push_back(argument.size());
        }
        redisAppendCommandArgv(context_.get(), static_cast<int>(command.size()), arguments.data(), lengths.data());
    }

    std::unique_ptr<redisContext, void (*)(redisContext*)> context_;
    ElementBudget budget_;
};

Client::Client(Address address) : address_(std::move(address)) {
    // hiredis writes without MSG_NOSIGNAL, so a server that goes away would end the process.
    std::ignore = std::signal(SIGPIPE, SIG_IGN);
}

Client::~Client() = default;

Result Client::call(const Command& command) const {
    return exchange({&command, 1});
}

Result Client::transaction(std::vector<Command> commands) const {
    commands.insert(commands.begin(), Command{"MULTI"});
    commands.push_back({"EXEC"});
    return exchange(commands);
}

Result Client::exchange(std::span<const Command> commands) const {
    auto connection = take_idle();
    if (!connection) {
        connection = std::make_unique<Connection>(address_);
        if (auto signed_in = connection->sign_in(address_); !signed_in) return signed_in;
    }
    auto result = connection->exchange(commands);

    const std::lock_guard lock(mutex_);
    if (!connection->is_broken() && idle_.size() < max_idle_connections) idle_.push_back(std::move(connection));
    return result;
}

std::unique_ptr<Client::Connection> Client::take_idle() const {
    const std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        if (!connection->was_closed()) return connection;
    }
    return nullptr;
}

}  // namespace kova::redis
