#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace kova::http {

/// May block, and is called by many threads at once.
using Handler = std::function<Response(Request&)>;

/// Sends every method to the route's handler, which tells them apart itself.
constexpr std::string_view any_method = "*";

/// Picks a request's handler by its method and its path as it was sent, without decoding or tidying it.
class Router {
public:
    /// In `pattern`, "{name}" stands for one segment that is not empty, and a literal segment wins over it. A GET
    /// route answers HEAD too. Throws on a malformed pattern, and on a second handler for one method and path.
    void add(std::string_view method, std::string_view pattern, Handler handler,
             std::size_t body_limit = default_body_limit);

    /// The handler's answer, or 404, or 405 with the methods that the path has, or 413 when the request announces a
    /// body longer than the route takes (a body sent in chunks is measured as the handler reads it).
    [[nodiscard]] Response operator()(Request& request) const;

private:
    struct Endpoint {
        std::string method;
        Handler handler;
        std::size_t body_limit;
    };

    /// The routes that share their first segments.
    struct Node {
        /// A literal, or "{name}".
        std::string segment;
        std::vector<Node> children;
        std::vector<Endpoint> endpoints;

        Node& child_for(std::string_view wanted);
        [[nodiscard]] const Node* match(std::string_view path, FormFields& parameters) const;
        [[nodiscard]] const Endpoint* endpoint_for(std::string_view method) const;
        [[nodiscard]] std::string allowed_methods() const;
    };

    Node root_;
};

}  // namespace kova::http
