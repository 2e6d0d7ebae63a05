#include "platform/http/compression.hpp"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#define ZLIB_CONST
#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include "platform/text.hpp"

namespace kova::http {
namespace {

constexpr std::array<std::string_view, 4> coding_names{"deflate", "gzip", "br", "zstd"};
constexpr std::size_t min_compressed_bytes = 32;
// Brotli's own default, 11, is meant for files that are compressed once: it takes a hundred times as long.
constexpr int brotli_quality = 4;

/// The weight that `accept_encoding` gives to `name` itself.
std::optional<double> weight_of(std::string_view name, std::string_view accept_encoding) {
    for (const std::string_view entry : text::split(accept_encoding, ",")) {
        const auto [coding, parameter] = text::split_once(entry, ";").value_or(text::Halves{entry, "q=1"});
        if (!text::equals_ignoring_ascii_case(text::trim(coding), name)) continue;
        if (!text::starts_with_ignoring_ascii_case(text::trim(parameter), "q=")) return 0;
        return text::parse<double>(text::trim(parameter).substr(2)).value_or(0);
    }
    return std::nullopt;
}

bool is_worth_compressing(const Response& response) {
    if (response.stream || response.body.size() < min_compressed_bytes) return false;
    if (response.headers.contains("content-encoding") || response.headers.contains("content-range")) return false;
    const std::string_view type = response.headers.get_bytes("content-type").value_or("");
    if (type.starts_with("application/grpc") || type.starts_with("text/event-stream")) return false;
    return !type.starts_with("image/") || type.starts_with("image/svg+xml");
}

std::string with_zlib(std::string_view bytes, Coding coding) {
    constexpr int gzip_wrapper = 16;
    constexpr int memory_level = 8;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                     MAX_WBITS + (coding == Coding::gzip ? gzip_wrapper : 0), memory_level,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib could not start");
    }
    const std::unique_ptr<z_stream, decltype(&deflateEnd)> started(&stream, &deflateEnd);

    std::string packed(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<const Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib could not compress");
    packed.resize(stream.total_out);
    return packed;
}

std::string with_brotli(std::string_view bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    std::string packed(size, '\0');
    if (BrotliEncoderCompress(brotli_quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<std::uint8_t*>(packed.data())) == BROTLI_FALSE) {
        throw std::runtime_error("brotli could not compress");
    }
    packed.resize(size);
    return packed;
}

std::string with_zstd(std::string_view bytes) {
    std::string packed(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size =
        ZSTD_compress(packed.data(), packed.size(), bytes.data(), bytes.size(), ZSTD_CLEVEL_DEFAULT);
    if (ZSTD_isError(size) != 0) throw std::runtime_error("zstd could not compress");
    packed.resize(size);
    return packed;
}

std::string encode(std::string_view bytes, Coding coding) {
    if (coding == Coding::zstd) return with_zstd(bytes);
    if (coding == Coding::brotli) return with_brotli(bytes);
    return with_zlib(bytes, coding);
}

}  // namespace

std::optional<Coding> choose_coding(std::string_view accept_encoding) {
    const double weight_of_others = weight_of("*", accept_encoding).value_or(0);
    std::optional<Coding> best;
    double best_weight = weight_of("identity", accept_encoding).value_or(0);
    for (const Coding coding : {Coding::deflate, Coding::gzip, Coding::brotli, Coding::zstd}) {
        const double weight =
            weight_of(coding_names[std::to_underlying(coding)], accept_encoding).value_or(weight_of_others);
        if (weight > 0 && weight >= best_weight) {
            best = coding;
            best_weight = weight;
        }
    }
    return best;
}

void compress(const Request& request, Response& response) {
    if (!is_worth_compressing(response)) return;
    response.headers.add("vary", "accept-encoding");
    const auto accepted = request.headers.get("accept-encoding");
    const auto coding = accepted ? choose_coding(*accepted) : std::nullopt;
    if (!coding) return;

    response.body = encode(response.body, *coding);
    response.headers.add("content-encoding", std::string(coding_names[std::to_underlying(*coding)]));
    // Ranges and strong tags speak of the bytes as they were.
    response.headers.remove("accept-ranges");
    if (const auto tag = response.headers.get("etag"); tag && !tag->starts_with("W/")) {
        response.headers.set("etag", std::string("W/").append(*tag));
    }
}

}  // namespace kova::http
