/*
 * Keeps the routes as a tree with one node per path segment and walks it to find a request's
 * handler. Adding a route grows the tree from the root and refuses conflicts. A request is matched
 * by path, then by method; then its captured segments are decoded and its announced length is
 * checked, and each failure has its own status. Nothing here locks, so the routes must be in place
 * before requests come.
 */
#include "platform/http/router.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <fmt/core.h>

#include "platform/text.hpp"

namespace kova::http {
namespace {

// "{}" is too short to be a parameter: its braces stay in the bare name, and child_for() refuses
// it.
bool is_parameter(std::string_view segment) {
    return segment.size() > 2 && segment.starts_with('{') && segment.ends_with('}');
}

std::string_view bare_name(std::string_view segment) {
    return is_parameter(segment) ? segment.substr(1, segment.size() - 2) : segment;
}

bool decode(FormFields& parameters) {
    for (auto& [name, value] : parameters) {
        // Decoding waits until the path is matched, so an encoded slash splits nothing: "a%2Fb" is
        // captured whole and becomes "a/b".
        value = percent_decode(value);
        if (!text::is_valid_utf8(value)) return false;
    }
    return true;
}

/// A body sent with GET or HEAD is passed over, as its handler reads none.
bool announces_more_than(const Request& request, std::size_t limit) {
    if (request.method == "GET" || request.method == "HEAD") return false;
    const auto length = text::parse<std::uint64_t>(request.headers.get("content-length").value_or("0"));
    return length.value_or(0) > limit;
}

}  // namespace

Router::Node& Router::Node::child_for(std::string_view wanted) {
    if (bare_name(wanted).find_first_of("{}") != std::string_view::npos) {
        throw std::invalid_argument(fmt::format("malformed route segment {}", wanted));
    }
    for (Node& child : children) {
        if (child.segment == wanted) return child;
        // An equal segment has returned above, so the names differ here. Throwing keeps each node
        // to one parameter child at most.
        if (is_parameter(child.segment) && is_parameter(wanted)) {
            throw std::invalid_argument(fmt::format("route parameter {} conflicts with {}", wanted, child.segment));
        }
    }
    // The parameter stays last, so that it is tried last.
    return *children.insert(is_parameter(wanted) ? children.end() : children.begin(), {.segment = std::string(wanted)});
}

const Router::Node* Router::Node::match(std::string_view path, FormFields& parameters) const {
    // A node may be a mere step towards longer routes; without endpoints it is no match, and the
    // caller tries its next child.
    if (path.empty()) return endpoints.empty() ? nullptr : this;
    if (!path.starts_with('/')) return nullptr;

    const std::string_view first = text::before(path.substr(1), "/");
    for (const Node& child : children) {
        const bool captures = is_parameter(child.segment);
        if (captures ? first.empty() : child.segment != first) continue;
        // A branch that fails further down gives way to the next child: with routes "/a/b" and
        // "/{x}/c", the path "/a/c" fails under "a", then matches with x = "a".
        if (const Node* found = child.match(path.substr(1 + first.size()), parameters)) {
            // Recorded on the way back from a match, so failed branches leave nothing behind; the
            // deepest parameter comes first.
            if (captures) parameters.emplace_back(bare_name(child.segment), first);
            return found;
        }
    }
    return nullptr;
}

const Router::Endpoint* Router::Node::endpoint_for(std::string_view method) const {
    const auto found = std::ranges::find_if(endpoints, [method](const Endpoint& endpoint) {
        return endpoint.method == method || endpoint.method == any_method ||
               (endpoint.method == "GET" && method == "HEAD");
    });
    return found == endpoints.end() ? nullptr : &*found;
}

std::string Router::Node::allowed_methods() const {
    std::vector<std::string_view> methods;
    for (const Endpoint& endpoint : endpoints) {
        methods.emplace_back(endpoint.method);
        if (endpoint.method == "GET") methods.emplace_back("HEAD");
    }
    return text::join(methods, ",");
}

void Router::add(std::string_view method, std::string_view pattern, Handler handler, std::size_t body_limit) {
    if (!pattern.starts_with('/')) throw std::invalid_argument(fmt::format("route {} must begin with /", pattern));

    Node* node = &root_;
    for (const std::string_view segment : text::split(pattern.substr(1), "/")) node = &node->child_for(segment);
    // The first test also catches HEAD after GET, and any method after any_method. The second
    // catches any_method after a named method, which the first would miss.
    if (node->endpoint_for(method) != nullptr || (method == any_method && !node->endpoints.empty())) {
        throw std::invalid_argument(fmt::format("route {} {} has a handler already", method, pattern));
    }
    node->endpoints.push_back({std::string(method), std::move(handler), body_limit});
}

Response Router::operator()(Request& request) const {
    const Node* node = root_.match(request.path, request.parameters);
    if (node == nullptr) return Status::not_found;
    const Endpoint* endpoint = node->endpoint_for(request.method);
    if (endpoint == nullptr) return Response(Status::method_not_allowed).with_header("allow", node->allowed_methods());
    if (!decode(request.parameters)) return Status::bad_request;

    request.body_limit = endpoint->body_limit;
    // Refused before the handler runs, lest its own checks answer first and tell what they found.
    if (announces_more_than(request, endpoint->body_limit)) return Status::payload_too_large;
    return endpoint->handler(request);
}

}  // namespace kova::http
