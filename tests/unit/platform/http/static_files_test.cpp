/*
 * Serves requests from a temporary folder and checks the status, body and headers that come back.
 * The fixture writes one file beside the served `static` folder and the rest inside it, so a path
 * that escapes would find real content. Each test then runs a table of paths or headers through
 * `get`, which calls `serve_file` directly, with no server or socket between.
 */
#include "platform/http/static_files.hpp"

#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "support/temporary_folder.hpp"

namespace kova::http {
namespace {

class HttpStaticFiles : public testing::Test {
protected:
    HttpStaticFiles() {
        write("secret.txt", "secret");
        write("static/digits.css", "0123456789");
        write("static/guide/index.html", "guide");
        write("static/a b..c", "");
        // On POSIX systems a backslash is an ordinary character in a file name, so this file
        // exists and its refusal below is not just a missing file.
        write("static/back\\slash", "odd");
    }

    void write(const char* name, std::string_view content) const {
        // A fatal assertion needs a function that returns void, and here it leaves `write` alone;
        // GoogleTest then skips the test body if this happened in the constructor.
        ASSERT_TRUE(files::replace(root.path() / name, content, files::owner_only));
    }
    Response get(std::string_view path, Headers headers = {}) const {
        return serve_file(root.path() / "static", path, {.headers = std::move(headers)});
    }

    TemporaryFolder root;
};

TEST_F(HttpStaticFiles, ServesFilesAndIndexesWithTheirType) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/digits.css", "0123456789", "text/css; charset=utf-8"},
        {"/guide", "guide", "text/html; charset=utf-8"},
        {"/guide/", "guide", "text/html; charset=utf-8"},
        {"/a%20b..c", "", "application/octet-stream"},
    };
    for (const auto& [path, body, type] : cases) {
        const Response response = get(path);
        EXPECT_EQ(response.body, body) << path;
        EXPECT_EQ(response.headers.get("content-type"), type) << path;
    }
}

// `/guide/../digits.css` would end inside the folder and is refused all the same. `%252e` decodes
// once to the text `%2e`, which must not be decoded again. An absolute path after the slash
// matters because joining one with `/` in std::filesystem drops the folder before it.
TEST_F(HttpStaticFiles, FindsNothingOutsideItsFolder) {
    const std::string outside = (root.path() / "secret.txt").string();
    const std::string paths[] = {
        "",
        "/missing.css",
        "/digits.css/",
        "/../secret.txt",
        "/%2e%2E/secret.txt",
        "/guide/..%2f..%2fsecret.txt",
        "/%252e%252e/secret.txt",
        "/guide/../digits.css",
        "/back%5Cslash",
        "/digits.css%00.png",
        "/" + outside,
        "/" + percent_encode(outside),
        "/" + std::string(5000, 'a'),
    };
    for (const std::string& path : paths) EXPECT_EQ(get(path).status, Status::not_found) << path;
}

// The file has ten bytes, at positions 0 to 9. An end past the last byte is cut to 9, even at the
// largest 64-bit number, where adding one would wrap to zero. A range that holds no byte gives
// 416, while a malformed, reversed or multiple one is ignored and the whole file is sent.
TEST_F(HttpStaticFiles, AnswersOneRange) {
    const std::tuple<const char*, int, const char*, const char*> cases[] = {
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=8-", 206, "89", "bytes 8-9/10"},
        {"bytes=9-18446744073709551615", 206, "9", "bytes 9-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=-30", 206, "0123456789", "bytes 0-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=-0", 416, "", "bytes */10"},
        {"bytes=4-2", 200, "0123456789", ""},
        {"bytes=-", 200, "0123456789", ""},
        {"bytes=0-1,4-5", 200, "0123456789", ""},
        {"lines=1-2", 200, "0123456789", ""},
    };
    for (const auto& [range, status, body, content_range] : cases) {
        const Response response = get("/digits.css", {{"range", range}});
        EXPECT_EQ(std::to_underlying(response.status), status) << range;
        EXPECT_EQ(response.body, body) << range;
        EXPECT_EQ(response.headers.get("content-range").value_or(""), content_range) << range;
    }
}

// `if-none-match` accepts a weak form of the tag, `if-match` does not. When the tag differs, a
// matching `if-modified-since` no longer counts, hence 200 in the second case.
TEST_F(HttpStaticFiles, HonoursConditions) {
    const Response plain = get("/digits.css");
    const std::string tag(plain.headers.get("etag").value());
    const std::string date(plain.headers.get("last-modified").value());
    const std::string long_ago = "Mon, 01 Jan 1990 08:30:00 GMT";
    const std::pair<Headers, int> cases[] = {
        {{{"if-none-match", "\"other\", W/" + tag}}, 304},
        {{{"if-none-match", "\"other\""}, {"if-modified-since", date}}, 200},
        {{{"if-modified-since", date}}, 304},
        {{{"if-modified-since", long_ago}}, 200},
        {{{"if-modified-since", "soon"}}, 200},
        {{{"if-match", tag}}, 200},
        {{{"if-match", "W/" + tag}}, 412},
        {{{"if-unmodified-since", long_ago}}, 412},
        {{{"range", "bytes=0-1"}, {"if-range", tag}}, 206},
        {{{"range", "bytes=0-1"}, {"if-range", date}}, 206},
        {{{"range", "bytes=0-1"}, {"if-range", long_ago}}, 200},
    };
    for (const auto& [headers, status] : cases) {
        const Header& last = *std::prev(headers.end());
        EXPECT_EQ(std::to_underlying(get("/digits.css", headers).status), status) << last.name << ": " << last.value;
    }

    // The tag must change with the content even when both writes fall within the same second.
    write("static/digits.css", "changed");
    EXPECT_EQ(get("/digits.css", {{"if-none-match", tag}}).body, "changed");
}

}  // namespace
}  // namespace kova::http
