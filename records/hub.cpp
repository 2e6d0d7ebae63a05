#include "records/hub.hpp"

#include <utility>

#include <fmt/core.h>

namespace kova {

std::string HubResultsError::message() const {
    switch (kind) {
        case Kind::not_json: return "NotJson";
        case Kind::rejected: return fmt::format("Rejected({})", status_code);
        case Kind::shape: return "Shape";
    }
    std::unreachable();
}

}  // namespace kova
