#pragma once

// All that a handler needs. Its form is `Response name(const AppState& app, Request& request)`, and
// server/route_table.cpp gives it its address. The request itself has the path parameters, the nonce and the raw body.
#include "routes/answers.hpp"
#include "routes/extractors.hpp"
