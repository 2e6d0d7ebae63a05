/*
 * Covers the two steps of compressing a reply: choose_coding picks a coding from an
 * Accept-Encoding value, and compress applies one only if the reply's type and size make it
 * worthwhile.
 */
#include "platform/http/compression.hpp"

#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace kova::http {
namespace {

TEST(HttpCompression, ChoosesTheCodingRatedHighest) {
    // Between equal ratings the client's order does not count: zstd wins from last place. The
    // wildcard stands for codings not named, so with zstd ruled out it yields brotli. Identity,
    // rated 1 by default, beats gzip at 0.5, and a coding with an unreadable rating is not chosen.
    const std::pair<std::string_view, std::optional<Coding>> cases[] = {
        {"gzip, deflate, br, zstd", Coding::zstd},
        {"deflate,GZIP", Coding::gzip},
        {"zstd;q=0.5, deflate ; Q=0.9", Coding::deflate},
        {"*, zstd;q=0", Coding::brotli},
        {"identity, gzip;q=0.5", std::nullopt},
        {"gzip;q=0, br;q=lots, zstd;q=nan, compress", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [header, coding] : cases) EXPECT_EQ(choose_coding(header), coding) << header;
}

TEST(HttpCompression, LeavesAloneWhatWouldNotGain) {
    const std::tuple<std::string_view, std::size_t, bool> cases[] = {
        {"application/json", 31, false}, {"application/json", 32, true},    {"image/png", 2000, false},
        {"image/svg+xml", 2000, true},   {"application/grpc", 2000, false}, {"text/event-stream", 2000, false},
    };
    for (const auto& [type, size, compressed] : cases) {
        // A run of one letter shrinks even at 32 bytes, so a body left alone was left by decision
        // and not for lack of gain.
        Response response(Status::ok, type, std::string(size, 'a'));
        compress({.headers = {{"accept-encoding", "gzip"}}}, response);
        EXPECT_EQ(response.headers.contains("content-encoding"), compressed) << type << " " << size;
        EXPECT_EQ(response.body.size() < size, compressed) << type << " " << size;
    }
}

}  // namespace
}  // namespace kova::http
