#include "platform/http/status_text.hpp"

#include <ostream>  // Beast's header needs it, and does not include it.
#include <string_view>

#include <boost/beast/http/status.hpp>

namespace kova::http {

std::string status_text(int status) {
    namespace beast = boost::beast::http;
    const beast::status known = beast::int_to_status(static_cast<unsigned>(status));
    const std::string_view reason =
        known == beast::status::unknown ? "<unknown status code>" : beast::obsolete_reason(known);
    return std::to_string(status).append(" ").append(reason);
}

}  // namespace kova::http
