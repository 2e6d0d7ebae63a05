/*
 * Builds a complete PNG in memory from a coverage raster. Rows are filtered first, then compressed
 * as one stream, and the result goes into a single data chunk between header and end chunks. A
 * size mismatch or failed compression yields nothing, never a partial file.
 */
#include "platform/png.hpp"

#include <cstddef>
#include <string_view>

#include <zlib.h>

namespace kova {
namespace {

constexpr std::string_view file_signature = "\x89PNG\r\n\x1a\n";
// Eight bits a sample, grey with alpha, deflate, the standard filters, no interlacing.
constexpr std::string_view pixel_format{"\x08\x04\0\0\0", 5};
constexpr Bytef filter_up = 2;
constexpr Bytef ink_grey = 26;

std::string big_endian(std::uint32_t number) {
    return {static_cast<char>(number >> 24), static_cast<char>(number >> 16), static_cast<char>(number >> 8),
            static_cast<char>(number)};
}

std::string png_chunk(std::string_view type, std::string_view data) {
    // The checksum covers type and data together, while the length counts the data alone.
    const std::string checked = std::string(type).append(data);
    const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(checked.data()), checked.size());
    return big_endian(static_cast<std::uint32_t>(data.size())) + checked + big_endian(static_cast<std::uint32_t>(crc));
}

/// Each row as its difference from the row above, which leaves little but zeros.
std::vector<Bytef> filtered_rows(const RasterImage& image) {
    // Two bytes a pixel plus one filter byte a row: 3 × 2 pixels take 14 bytes.
    std::vector<Bytef> rows((2 * image.pixels.size()) + image.height);
    auto out = rows.begin();
    for (std::size_t y = 0, pixel = 0; y < image.height; ++y) {
        *out++ = filter_up;
        // The first row has none above, so it is stored as is. Differences wrap modulo 256: 10
        // below 200 is stored as 66.
        for (std::size_t x = 0; x < image.width; ++x, ++pixel) {
            *out++ = y == 0 ? ink_grey : 0;
            *out++ = static_cast<Bytef>(image.pixels[pixel] - (y == 0 ? 0 : image.pixels[pixel - image.width]));
        }
    }
    return rows;
}

std::optional<std::string> zlib_stream(const std::vector<Bytef>& bytes) {
    // Goes in as the buffer's capacity and comes back as the bytes used, hence the later resize.
    uLongf size = compressBound(bytes.size());
    std::string packed(size, '\0');
    auto* out = reinterpret_cast<Bytef*>(packed.data());
    if (compress2(out, &size, bytes.data(), bytes.size(), Z_BEST_COMPRESSION) != Z_OK) return std::nullopt;
    packed.resize(size);
    return packed;
}

}  // namespace

std::optional<std::string> encode_png(const RasterImage& image) {
    // Multiplied in 64 bits, since 65536 × 65536 would wrap to 0 in 32.
    if (image.pixels.empty() || image.pixels.size() != std::uint64_t{image.width} * image.height) return std::nullopt;
    const auto data = zlib_stream(filtered_rows(image));
    if (!data) return std::nullopt;

    const std::string header = (big_endian(image.width) + big_endian(image.height)).append(pixel_format);
    return std::string(file_signature) + png_chunk("IHDR", header) + png_chunk("IDAT", *data) + png_chunk("IEND", "");
}

}  // namespace kova
