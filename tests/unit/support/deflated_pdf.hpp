#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace kova {

/// What a page draws: `before`, then `fill` written `fill_bytes` times, then `after`.
struct Drawing {
    std::string before;
    char fill = ' ';
    std::size_t fill_bytes = 0;
    std::string after;
};

/// The drawing deflated, however long, without ever holding it whole.
inline std::string deflated(const Drawing& drawing) {
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    std::string packed;
    std::vector<unsigned char> out(64 * 1024);
    const auto feed = [&](std::string_view bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            packed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(drawing.before, Z_NO_FLUSH);
    const std::string chunk(std::size_t{1} << 20, drawing.fill);
    for (std::size_t left = drawing.fill_bytes; left > 0;) {
        const std::size_t part = std::min(left, chunk.size());
        feed(std::string_view(chunk).substr(0, part), Z_NO_FLUSH);
        left -= part;
    }
    feed(drawing.after, Z_FINISH);
    deflateEnd(&stream);
    return packed;
}

/// A whole PDF with a page for each drawing, in Helvetica as /F1, whose text maps to Unicode through `to_unicode`
/// when it is given. Each drawing is deflated and written in hexadecimal, so that the document is text, as the
/// stand-in school takes an answer.
inline std::string deflated_pdf(const std::vector<Drawing>& pages, std::string_view to_unicode = {}) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "", ""};
    const bool mapped = !to_unicode.empty();
    objects[2] =
        fmt::format("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica{} >>", mapped ? " /ToUnicode 4 0 R" : "");
    if (mapped) objects.push_back(fmt::format("<< /Length {} >> stream\n{}\nendstream", to_unicode.size(), to_unicode));
    std::string kids;
    for (const Drawing& drawing : pages) {
        std::string hex;
        for (const unsigned char byte : deflated(drawing)) hex += fmt::format("{:02x}", byte);
        hex += '>';
        const std::size_t page = objects.size() + 1;
        kids += fmt::format("{} 0 R ", page);
        objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /Contents {} 0 R >>", page + 1));
        objects.push_back(fmt::format("<< /Length {} /Filter [/ASCIIHexDecode /FlateDecode] >> stream\n{}\nendstream",
                                      hex.size(), hex));
    }
    objects[1] = fmt::format(
        "<< /Type /Pages /Kids [{}] /Count {} /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> >>", kids,
        pages.size());

    std::string document = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(document.size());
        document += fmt::format("{} 0 obj {}\nendobj\n", index + 1, objects[index]);
    }
    const std::size_t table = document.size();
    document += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (const std::size_t offset : offsets) document += fmt::format("{:010} 00000 n \n", offset);
    document += fmt::format("trailer << /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, table);
    return document;
}

/// Pages of blanks followed by a word, one for each size.
inline std::string blank_pages(const std::vector<std::size_t>& blank_bytes) {
    std::vector<Drawing> pages;
    for (const std::size_t bytes : blank_bytes)
        pages.push_back({.fill = ' ', .fill_bytes = bytes, .after = "BT /F1 24 Tf 100 700 Td (Bonjour) Tj ET"});
    return deflated_pdf(pages);
}

}  // namespace kova
