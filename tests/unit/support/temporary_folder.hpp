#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "platform/crypto.hpp"

namespace kova {

/// A new, empty folder that goes with all that it holds.
class TemporaryFolder {
public:
    TemporaryFolder() { std::filesystem::create_directory(path_); }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    /// Everything inside, at any depth, by its relative path.
    [[nodiscard]] std::set<std::string> names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            names.insert(entry.path().lexically_relative(path_).string());
        }
        return names;
    }

private:
    std::filesystem::path path_ = std::filesystem::temp_directory_path() / ("kova-" + crypto::random_hex_token());
};

}  // namespace kova
