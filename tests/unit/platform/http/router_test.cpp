/*
 * Registers patterns with a Router and calls it directly with hand-made requests, without a server
 * or a socket. The handlers answer with their own name and parameters, so the body shows which
 * route was chosen and what it was given. Refusals are compared by status, and registration errors
 * by the exception they throw.
 */
#include "platform/http/router.hpp"

#include <stdexcept>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace kova::http {
namespace {

/// Answers with `name` and the parameters that it was given.
Handler named(std::string name) {
    return [name](Request& request) {
        std::string body = name;
        // The text is fetched through request.parameter, as a real handler would do, and not taken
        // from the stored value.
        for (const auto& [key, value] : request.parameters) body += " " + key + "=" + request.parameter(key);
        return Response(Status::ok, "text/plain", body);
    };
}

TEST(HttpRouter, MatchesTheRawPathAndPrefersLiterals) {
    Router router;
    router.add("GET", "/", named("home"));
    router.add("GET", "/sheets/{key}", named("sheet"));
    router.add("GET", "/sheets/{key}/signed", named("signed"));
    router.add("GET", "/sheets/weeks", named("weeks"));
    router.add("POST", "/sheets/weeks", named("save"));
    router.add("POST", "/sheets/pairing", named("pairing"));
    router.add(any_method, "/any", named("any"));

    // Matching works on the path as sent, and decoding comes after: %2F does not split a segment,
    // and "%77eeks" misses the literal route but reaches the handler as "weeks". A "+" stays a
    // plus, and an empty segment does not fill a parameter. "/sheets/weeks/signed" shows that a
    // literal that leads nowhere gives way to {key}, whereas GET on "/sheets/pairing" is a 405
    // although {key} has a GET route.
    const std::tuple<const char*, const char*, std::string_view> cases[] = {
        {"GET", "/", "home"},
        {"HEAD", "/sheets/weeks", "weeks"},
        {"POST", "/sheets/weeks", "save"},
        {"GET", "/sheets/a%2Fb+%C3%A9", "sheet key=a/b+é"},
        {"GET", "/sheets/%77eeks", "sheet key=weeks"},
        {"GET", "/sheets/weeks/signed", "signed key=weeks"},
        {"PATCH", "/any", "any"},
        {"GET", "/sheets/%FF", "400"},
        {"GET", "/sheets", "404"},
        {"GET", "/sheets/", "404"},
        {"GET", "/sheets//signed", "404"},
        {"GET", "/any/", "404"},
        {"GET", "//any", "404"},
        {"GET", "/%61ny", "404"},
        {"OPTIONS", "*", "404"},
        {"PUT", "/sheets/weeks", "405GET,HEAD,POST"},
        {"GET", "/sheets/pairing", "405POST"},
    };
    for (const auto& [method, path, expected] : cases) {
        Request request{.method = method, .path = path};
        const Response response = router(request);
        // Joins the status with the Allow header, so that a 405 also shows which methods it
        // offers, as in "405GET,HEAD,POST".
        const std::string refusal =
            std::to_string(std::to_underlying(response.status)).append(response.headers.get("allow").value_or(""));
        EXPECT_EQ(response.status == Status::ok ? response.body : refusal, expected) << method << " " << path;
    }
}

TEST(HttpRouter, RefusesAnAnnouncedBodyAboveTheLimitBeforeTheHandlerRuns) {
    Router router;
    // The last argument is the largest body in bytes. It is inclusive: 10 passes and 11 is
    // refused.
    router.add(any_method, "/small", named("small"), 10);
    const std::tuple<const char*, const char*, std::string_view> cases[] = {
        {"POST", "10", "small"},
        {"POST", "11", "413"},
        {"DELETE", "99999999999", "413"},
        // What a GET is sent is passed over, so its size does not matter.
        {"GET", "11", "small"},
    };
    for (const auto& [method, length, expected] : cases) {
        // The length is merely announced and no body is supplied, so the refusal must come from
        // the header alone.
        Request request{.method = method, .path = "/small", .headers = {{"content-length", length}}};
        const Response response = router(request);
        EXPECT_EQ(response.status == Status::ok ? response.body : std::to_string(std::to_underlying(response.status)),
                  expected)
            << method << " " << length;
    }
}

TEST(HttpRouter, RefusesMalformedAndConflictingRoutes) {
    Router router;
    router.add("GET", "/a/{id}", named("a"));
    // In turn: no leading slash, an unclosed brace, text before a brace, an empty name, a pattern
    // already taken, and a second name for a parameter in the same place.
    for (const char* pattern : {"a", "/b/{id", "/b/x{id}", "/b/{}", "/a/{id}", "/a/{key}/c"}) {
        EXPECT_THROW(router.add("GET", pattern, named("b")), std::invalid_argument) << pattern;
    }
    // A route for any method clashes with the GET route that is already there.
    EXPECT_THROW(router.add(any_method, "/a/{id}", named("b")), std::invalid_argument);
}

}  // namespace
}  // namespace kova::http
