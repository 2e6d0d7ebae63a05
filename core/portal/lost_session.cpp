#include "core/portal/lost_session.hpp"

namespace kova {

bool portal_session_lost(std::string_view body) {
    return body.contains("Session variable does not exists") || body.contains("Session perdue");
}

bool portal_session_lost_or_op_error(std::string_view body, std::string_view final_url) {
    return portal_session_lost(body) || final_url.contains("OPErreur.aspx?errCode=1");
}

bool portal_session_lost_or_asp_error(std::string_view body, std::string_view final_url) {
    return portal_session_lost(body) || final_url.contains("/commun/erreur.asp");
}

}  // namespace kova
