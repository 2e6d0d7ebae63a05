#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

/// Which build of the program filled the window's stored cache. The server's files may be kept there for a week
/// without being asked for again, so a cache filled by another build could hide the scripts and styles of this one;
/// a cache filled by this build holds nothing that it would not serve the same. Any thread may call.
namespace kova::shell {

struct CacheStamp {
    /// Where the build that filled the cache is noted, inside the cache folder so that it goes with the cache.
    std::filesystem::path file;
    /// The running build's fingerprint.
    std::string build;
};

/// Changes when any of `places`, files or folders taken whole, is replaced, changed, added to or taken from.
[[nodiscard]] std::string build_fingerprint(std::initializer_list<std::filesystem::path> places);

/// Whether the cache was last filled by the build of `stamp`. False when nothing is noted.
[[nodiscard]] bool cache_is_current(const CacheStamp& stamp);

/// Notes that the cache holds nothing but what the build of `stamp` serves. A failure is logged, and leaves the next
/// start to clear the cache again.
void mark_cache_current(const CacheStamp& stamp);

}  // namespace kova::shell
