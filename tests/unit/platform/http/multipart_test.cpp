/*
 * Feeds whole bodies to MultipartReader and compares the parts that come out, then tries the
 * header parser that finds the boundary. read_all drives the reader to its end and keeps apart the
 * two ways it can stop, which the tests rely on to tell a finished form from a broken one.
 */
#include "platform/http/multipart.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kova::http {
namespace {

using testing::FieldsAre;
using testing::Optional;

/// Every part of `body`, and whether the reader ended cleanly.
std::pair<std::vector<FormPart>, bool> read_all(std::string_view body) {
    MultipartReader reader(body, "XyZ");
    std::vector<FormPart> parts;
    while (true) {
        // The result has two layers: an error means that the body is broken, while a success
        // holding nothing means that the closing delimiter was reached. Parts read before an error
        // are still returned.
        auto part = reader.next();
        if (!part) return {parts, false};
        if (!*part) return {parts, true};
        parts.push_back(std::move(**part));
    }
}

TEST(Multipart, ReadsPartsWithTheirNamesTypesAndContents) {
    // Text before the first delimiter and after the closing one is ignored, and blanks may follow
    // a delimiter. The second part has a semicolon and an escaped quote inside quoted values, and
    // a line that differs from the delimiter in its last letter. The third has no header fields at
    // all.
    const std::string body =
        "preamble\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"title\"\r\n"
        "Content-Type: text/plain; charset=utf-16le\r\n\r\n"
        "a\r\nb\r\n"
        "--XyZ  \r\n"
        "content-disposition: form-data; filename=\"x;y.pdf\"; name=\"fi\\\"le\"\r\n\r\n"
        "\r\n--XyY\r\n"
        "--XyZ\r\n\r\nno head\r\n"
        "--XyZ--\r\nepilogue";
    const auto [parts, ended] = read_all(body);
    EXPECT_TRUE(ended);
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_THAT(parts[0], FieldsAre("title", "text/plain; charset=utf-16le", Optional(std::string_view("a\r\nb"))));
    // The line break before a delimiter belongs to the delimiter, not to the content. The one
    // before "--XyY" stays, since that line is content.
    EXPECT_THAT(parts[1], FieldsAre("fi\"le", "", Optional(std::string_view("\r\n--XyY"))));
    EXPECT_THAT(parts[2], FieldsAre("", "", Optional(std::string_view("no head"))));
}

TEST(Multipart, TellsAPartCutShortFromABrokenBody) {
    const auto [cut, cut_ended] = read_all("--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n%PDF-");
    EXPECT_FALSE(cut_ended);
    ASSERT_EQ(cut.size(), 1U);
    // A part whose head was read but whose end is missing is still handed out, without content, so
    // that a caller can tell which field was cut short.
    EXPECT_EQ(cut[0].content, std::nullopt);

    for (const std::string_view broken :
         {"", "no delimiter", "--XyZ", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"", "--XyZ junk\r\n\r\n"}) {
        const auto [parts, ended] = read_all(broken);
        EXPECT_FALSE(ended) << broken;
        EXPECT_TRUE(parts.empty()) << broken;
    }
}

TEST(Multipart, FindsTheBoundaryOfFormDataAlone) {
    // Type and parameter names ignore case, a quoted boundary may contain a semicolon, and a
    // parameter without a value is skipped. An empty boundary or one of 71 characters is refused.
    const std::pair<std::string, std::optional<std::string>> types[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;BOUNDARY=\"a; b\"", "a; b"},
        {"multipart/form-data; charset=utf-8; boundary=abc ; x=y", "abc"},
        {"multipart/form-data; odd; boundary=abc", "abc"},
        {"multipart/form-data", std::nullopt},
        {"multipart/form-data; boundary=", std::nullopt},
        {"multipart/mixed; boundary=abc", std::nullopt},
        {"application/json", std::nullopt},
        {"multipart/form-data; boundary=" + std::string(71, 'a'), std::nullopt},
    };
    for (const auto& [type, boundary] : types) EXPECT_EQ(form_data_boundary(type), boundary) << type;
}

}  // namespace
}  // namespace kova::http
