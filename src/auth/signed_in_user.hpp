#pragma once

#include <memory>
#include <string>

#include "records/session.hpp"

namespace kova {

/// On whose behalf work is done. It is cheap to copy into a task.
struct SignedInUser {
    /// Empty for a portal session that is not stored, such as a phone's or a calendar subscription's.
    std::string session_id;
    /// Never null.
    std::shared_ptr<const UserSession> session;
};

}  // namespace kova
