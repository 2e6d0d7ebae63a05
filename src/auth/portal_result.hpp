#pragma once

#include <expected>
#include <string>

#include "platform/http/client.hpp"
#include "records/session.hpp"

namespace kova {

template <class T>
using PortalResult = std::expected<T, ServiceError>;

/// The three ways in which a read of the portal fails, ready to be returned.
[[nodiscard]] std::unexpected<ServiceError> portal_unreachable(const http::Failure& failure);
[[nodiscard]] std::unexpected<ServiceError> portal_unusable(std::string message);
[[nodiscard]] std::unexpected<ServiceError> portal_session_gone();

[[nodiscard]] bool is_session_lost(const ServiceError& error);

}  // namespace kova
