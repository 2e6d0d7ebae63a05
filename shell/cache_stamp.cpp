#include "cache_stamp.hpp"

#include <algorithm>
#include <vector>

#include <fmt/core.h>
#include <sys/stat.h>

#include "platform/crypto.hpp"
#include "platform/files.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::shell {
namespace {

namespace fs = std::filesystem;

constexpr log::Target logger{"kova::shell"};

/// An installation replaces a file, which gives it a new time even when its size stays.
std::string file_entry(const fs::path& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0) return fmt::format("{}\tmissing", path.string());
    return fmt::format("{}\t{}\t{}.{}", path.string(), status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

void add_entries(const fs::path& place, std::vector<std::string>& entries) {
    std::error_code error;
    if (!fs::is_directory(place, error)) {
        entries.push_back(file_entry(place));
        return;
    }
    for (fs::recursive_directory_iterator it(place, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) entries.push_back(file_entry(it->path()));
    }
    // A folder that could not be read whole gives a fingerprint of its own, which at worst clears the cache once more.
    if (error) entries.push_back(fmt::format("{}\tunreadable", place.string()));
}

}  // namespace

std::string build_fingerprint(std::initializer_list<fs::path> places) {
    std::vector<std::string> entries;
    for (const auto& place : places) add_entries(place, entries);
    // The order in which a folder lists its files is no part of the build.
    std::ranges::sort(entries);
    return crypto::to_hex(crypto::sha256(text::join(entries, "\n")));
}

bool cache_is_current(const CacheStamp& stamp) {
    const auto noted = files::read(stamp.file);
    return noted && text::trim(*noted) == stamp.build;
}

void mark_cache_current(const CacheStamp& stamp) {
    if (auto written = files::replace(stamp.file, stamp.build + "\n", files::owner_only); !written) {
        logger.warn("the cache's build could not be noted", {{"error", written.error().message()}});
    }
}

}  // namespace kova::shell
