/*
 * Answers a request for a path under a folder with a file's bytes, a part of them, or a bodiless
 * status. The path is decoded and looked up first, then the request's conditions are weighed, and
 * the file is opened only when content is to be sent. One `stat` result, kept in a `File`, feeds
 * the conditions, the range arithmetic and the response headers, so these agree with each other
 * within an answer.
 */
#include "platform/http/static_files.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <fmt/core.h>
#include <sys/stat.h>

#include "platform/http/date.hpp"
#include "platform/text.hpp"

namespace kova::http {
namespace {

namespace fs = std::filesystem;

// Extensions stand in lower case and with their dot, because `content_type_of` lowers the file's
// own before it compares.
constexpr std::pair<std::string_view, std::string_view> content_types[] = {
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/x-icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
    {".webmanifest", "application/manifest+json"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
};

// Only the last extension counts: "LOGO.PNG" is looked up as ".png", and "a.tar.gz" as ".gz",
// which is not listed and gets the fallback.
std::string_view content_type_of(const fs::path& file) {
    const std::string extension = text::ascii_lower(file.extension().native());
    for (const auto& [known, type] : content_types) {
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

struct File {
    fs::path path;
    std::uint64_t size;
    // In whole seconds, as HTTP dates are, so that a date sent as last-modified compares equal
    // when a client sends it back.
    std::chrono::sys_seconds modified;
    // Includes the double quotes, so that it can be compared with a header's entry as it stands.
    std::string tag;
};

/// `bytes` bytes, from `first` on. No bytes at all when what was asked for lies beyond the file.
struct Range {
    std::uint64_t first;
    std::uint64_t bytes;
};

// Empty for a folder as well as for a missing file, which is what lets `find_file` go on to
// index.html.
std::optional<File> file_at(const fs::path& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // The tag changes with the size or the modification time: 255 bytes, modified at second 16 and
    // nanosecond 1, give "ff-10-1".
    return File{
        .path = path,
        .size = static_cast<std::uint64_t>(status.st_size),
        .modified = std::chrono::sys_seconds(status.st_mtim.tv_sec * 1s),
        .tag = fmt::format(R"("{:x}-{:x}-{:x}")", status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec),
    };
}

// Decodes before it checks, so that an encoded ".." is seen too. Only a whole segment counts:
// "a..b" is an ordinary name.
std::optional<File> find_file(const fs::path& folder, std::string_view encoded_path) {
    const std::string path = percent_decode(encoded_path);
    const auto segments = text::split(path, "/");
    // A null character would end the path early in `c_str()`, and a file other than the one
    // checked would be looked up.
    if (path.contains('\\') || path.contains('\0') || std::ranges::count(segments, "..") > 0) return std::nullopt;

    // A leading slash would make the path replace the folder instead of extending it.
    const fs::path named = folder / text::trim_start(path, "/");
    const auto file = file_at(named);
    return file ? file : file_at(named / "index.html");
}

// Entries may be "*", which matches any file, or tags. With `weak_counts`, W/"ff-10-1" matches
// "ff-10-1" as well.
bool lists_tag(std::string_view header, std::string_view tag, bool weak_counts) {
    return std::ranges::any_of(text::split(header, ","), [&](std::string_view entry) {
        entry = text::trim(entry);
        return entry == "*" || entry == tag || (weak_counts && text::strip_prefix(entry, "W/") == tag);
    });
}

// The date is looked at only when there is no if-match, and one that does not parse sets no
// condition.
bool fails_precondition(const Headers& headers, const File& file) {
    if (const auto tags = headers.get("if-match")) return !lists_tag(*tags, file.tag, /*weak_counts=*/false);
    const auto since = parse_date(headers.get("if-unmodified-since").value_or(""));
    return since && file.modified > *since;
}

// Here too the tags overrule the date. An equal date means an unchanged file, hence `<=`.
bool client_has_it(const Headers& headers, const File& file) {
    if (const auto tags = headers.get("if-none-match")) return lists_tag(*tags, file.tag, /*weak_counts=*/true);
    const auto since = parse_date(headers.get("if-modified-since").value_or(""));
    return since && file.modified <= *since;
}

/// Empty when the whole file is the answer: to no range, a malformed one, several, or one of an older version.
std::optional<Range> requested_range(const Headers& headers, const File& file) {
    const auto version = headers.get("if-range");
    // The range holds only for the version the client names, by exact tag or exact date. Text that
    // is neither gives an empty date, which equals no time, and so the whole file.
    if (version && *version != file.tag && parse_date(*version) != file.modified) return std::nullopt;
    const auto wanted = text::strip_prefix(headers.get("range").value_or(""), "bytes=");
    const auto ends = text::split_once(wanted.value_or(""), "-");
    if (!ends) return std::nullopt;

    const auto first = text::parse<std::uint64_t>(ends->before);
    // An open end, as in "bytes=500-", becomes the largest number and is cut to the file's last
    // byte below.
    const auto last = ends->after.empty() ? UINT64_MAX : text::parse<std::uint64_t>(ends->after);
    // The form "bytes=-500" asks for the last 500 bytes: of 2000 bytes, those from 1500 on. A file
    // shorter than that is given whole.
    if (ends->before.empty() && !ends->after.empty() && last) {
        const std::uint64_t tail = std::min(*last, file.size);
        return Range{file.size - tail, tail};
    }
    if (!first || !last || *last < *first) return std::nullopt;
    // Both ends are inclusive: "bytes=100-199" of 150 bytes gives 149 - 100 + 1 = 50. The
    // subtraction from `size` cannot wrap, as `size` exceeds `first` there.
    return Range{*first, *first < file.size ? std::min(*last, file.size - 1) - *first + 1 : 0};
}

Response contents(const File& file, Range range, Status status) {
    std::string bytes(range.bytes, '\0');
    std::ifstream input(file.path, std::ios::binary);
    input.seekg(static_cast<std::streamoff>(range.first));
    // Reading fewer bytes than asked for counts as failure, so a file that has shrunk since `stat`
    // gives an error and not a short body.
    if (!input.read(bytes.data(), std::ssize(bytes))) return Status::internal_server_error;
    return Response(status, content_type_of(file.path), std::move(bytes)).with_header("accept-ranges", "bytes");
}

// The order matters: a failed precondition outranks "not modified", and ranges are considered only
// once content is due.
Response answer_with(const File& file, const Headers& headers) {
    if (fails_precondition(headers, file)) return Status::precondition_failed;
    if (client_has_it(headers, file)) return Status::not_modified;

    const auto range = requested_range(headers, file);
    if (!range) return contents(file, {0, file.size}, Status::ok);
    if (range->bytes == 0) {
        return Response(Status::range_not_satisfiable)
            .with_header("content-range", fmt::format("bytes */{}", file.size));
    }
    // Cannot wrap, since a range of no bytes has returned above. From 100 on, 50 bytes end at 149.
    const std::uint64_t last = range->first + range->bytes - 1;
    return contents(file, *range, Status::partial_content)
        .with_header("content-range", fmt::format("bytes {}-{}/{}", range->first, last, file.size));
}

}  // namespace

// Every answer about a file that was found carries its tag and date, those without content
// included, so that a client can refresh what it knows of its copy.
Response serve_file(const fs::path& folder, std::string_view path, const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        return Response(Status::method_not_allowed).with_header("allow", "GET,HEAD");
    }
    const auto file = find_file(folder, path);
    if (!file) return Status::not_found;
    return answer_with(*file, request.headers)
        .with_header("etag", file->tag)
        .with_header("last-modified", format_date(file->modified));
}

}  // namespace kova::http
