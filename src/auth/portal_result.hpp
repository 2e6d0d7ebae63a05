#pragma once

#include <expected>

#include "records/session.hpp"

namespace kova {

template <class T>
using PortalResult = std::expected<T, ServiceError>;

}  // namespace kova
