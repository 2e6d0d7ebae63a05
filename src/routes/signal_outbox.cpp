#include "routes/signal_outbox.hpp"

#include <vector>

#include "cache/keys.hpp"

namespace kova::routes {
namespace {

struct Outbox {
    std::vector<std::string> messages;
};
KOVA_RECORD(Outbox, messages);

}  // namespace

Response signal_outbox(const AppState& app, Request& request) {
    if (app.config.signal_outbox_token.empty()) return Status::not_found;
    if (!has_bearer_token(request, app.config.signal_outbox_token)) return Status::unauthorized;
    return json_answer(Outbox{app.cache.drain_list(keys::signal_outbox)});
}

}  // namespace kova::routes
