#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace kova {

/// A whole PDF with one page for each of `page_bytes`, whose drawing is that many blanks and then a word, deflated
/// and written in hexadecimal.
inline std::string deflated_pages(const std::vector<std::size_t>& page_bytes) {
    std::string document = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    std::string kids;
    for (std::size_t index = 0; index < page_bytes.size(); ++index) {
        const std::size_t page = 3 + 2 * index;
        kids += fmt::format("{} 0 R ", page);
        const std::string content = std::string(page_bytes[index], ' ') + "BT /F1 24 Tf 100 700 Td (Bonjour) Tj ET";
        std::string packed(compressBound(content.size()), '\0');
        uLongf packed_size = packed.size();
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                            reinterpret_cast<const Bytef*>(content.data()), content.size(), Z_BEST_COMPRESSION),
                  Z_OK);
        packed.resize(packed_size);
        // In hexadecimal, so that the document is text, as the stand-in school takes an answer.
        std::string hex;
        for (const unsigned char byte : packed) hex += fmt::format("{:02x}", byte);
        hex += '>';
        document += fmt::format("{} 0 obj << /Type /Page /Parent 2 0 R /Contents {} 0 R >> endobj\n", page, page + 1);
        document += fmt::format(
            "{} 0 obj << /Length {} /Filter [/ASCIIHexDecode /FlateDecode] >> stream\n{}\nendstream endobj\n", page + 1,
            hex.size(), hex);
    }
    document += fmt::format(
        "2 0 obj << /Type /Pages /Kids [{}] /Count {} /MediaBox [0 0 595 842]\n"
        "   /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n",
        kids, page_bytes.size());
    return document;
}

}  // namespace kova
