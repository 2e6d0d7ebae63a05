#pragma once

#include "routes/handler.hpp"

namespace kova::routes {

/// Hands the queued signal messages, once each, to the program that holds `SIGNAL_OUTBOX_TOKEN`.
Response signal_outbox(const AppState& app, Request& request);

}  // namespace kova::routes
