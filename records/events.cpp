#include "records/events.hpp"

#include <utility>

#include "platform/http/status_text.hpp"

namespace kova {

std::string IcalFetchError::message() const {
    switch (kind) {
        case Kind::unreachable: return "l'adresse ne répond pas";
        case Kind::http: return "l'école a refusé l'adresse (" + http::status_text(status) + ")";
        case Kind::too_large: return "la réponse dépasse ce qu'un agenda peut peser";
        case Kind::unreadable: return "la réponse n'a pas pu être lue";
    }
    std::unreachable();
}

}  // namespace kova
