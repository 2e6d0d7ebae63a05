/*
 * Reads and writes whole files through POSIX calls, passing failures on as error codes taken from
 * `errno`. A replacement goes in full to a uniquely named twin in the same folder, is synced, and
 * only then renamed over the target, so readers never open a half-written file. The name check
 * recognises twins by the same suffix and token length that the writer uses.
 */
#include "platform/files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/crypto.hpp"
#include "platform/descriptor.hpp"
#include "platform/text.hpp"

namespace kova::files {
namespace {

namespace fs = std::filesystem;

using Outcome = std::expected<void, std::error_code>;

// The twin of "name.ext" is "name.<token>.tmp": unique to one writer, and never taken for the file it replaces.
constexpr std::string_view twin_suffix = ".tmp";
constexpr std::size_t twin_token_length = 32;

Descriptor open_file(const fs::path& path, int flags, fs::perms mode = fs::perms::none) {
    return Descriptor(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

// Call it straight after the failed call, before anything else can change `errno`.
std::unexpected<std::error_code> last_error() {
    return std::unexpected(std::error_code(errno, std::generic_category()));
}

// `O_EXCL` makes an existing file an error instead of overwriting it. A write may take only part
// of the content, so the loop drops what was written and goes on with the rest; an interrupted
// call is tried again.
Outcome write_new_file(const fs::path& path, std::string_view content, fs::perms mode) {
    const Descriptor file = open_file(path, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (!file) return last_error();
    while (!content.empty()) {
        const auto written = ::write(file.get(), content.data(), content.size());
        if (written < 0 && errno != EINTR) return last_error();
        if (written > 0) content.remove_prefix(static_cast<std::size_t>(written));
    }
    // Must come before the caller's rename, or the final name could point to content that has not
    // reached the disk.
    if (::fsync(file.get()) != 0) return last_error();
    return {};
}

}  // namespace

std::expected<std::string, std::error_code> read(const fs::path& path) {
    const Descriptor file = open_file(path, O_RDONLY);
    if (!file) return last_error();
    std::string content;
    std::array<char, std::size_t{16} << 10> buffer{};
    while (true) {
        const auto count = ::read(file.get(), buffer.data(), buffer.size());
        if (count == 0) return content;
        if (count < 0 && errno != EINTR) return last_error();
        if (count > 0) content.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

Outcome replace(const fs::path& path, std::string_view content, fs::perms mode) {
    std::error_code error;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(error);

    const auto twin = fs::path(path).replace_extension(crypto::random_hex_token() + std::string(twin_suffix));
    auto outcome = write_new_file(twin, content, mode);
    if (outcome && ::rename(twin.c_str(), path.c_str()) != 0) outcome = last_error();
    // The outcome already holds the first error, so the result of this removal does not hide it.
    if (!outcome) fs::remove(twin, error);
    return outcome;
}

bool is_unfinished_replacement(std::string_view name) {
    const auto rest = text::strip_suffix(name, twin_suffix);
    // A longer rest also keeps the index of the dot below from wrapping under zero. For "day.<32
    // digits>.tmp" the rest has 36 characters, the token starts at 4 and the dot is at 3.
    if (!rest || rest->size() <= twin_token_length) return false;
    const auto token = rest->substr(rest->size() - twin_token_length);
    return (*rest)[rest->size() - twin_token_length - 1] == '.' && std::ranges::all_of(token, text::is_ascii_hex);
}

}  // namespace kova::files
