#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// ZIP archives in memory. Any thread may call, each on archives of its own.
namespace kova::zip {

struct Entry {
    std::string name;
    /// Deflated rather than stored.
    bool compressed = true;
};

class Reader {
public:
    /// Empty when `bytes`, which must outlive the reader, is no archive.
    [[nodiscard]] static std::optional<Reader> open(std::string_view bytes);
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;
    ~Reader();

    /// In archive order.
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    /// Empty for a missing or damaged entry.
    [[nodiscard]] std::optional<std::string> read(std::string_view name) const;

private:
    struct Archive;
    explicit Reader(std::unique_ptr<Archive> archive);

    std::unique_ptr<Archive> archive_;
    std::vector<Entry> entries_;
};

/// Writes entries in the order they are added, each dated 1980-01-01 00:00, so that the same entries give the same
/// bytes.
class Writer {
public:
    Writer();
    Writer(Writer&&) noexcept;
    ~Writer();

    /// False when the entry cannot be added; the archive is then of no use.
    bool add(const Entry& entry, std::string bytes);
    /// The archive, or nothing when it cannot be written.
    [[nodiscard]] std::optional<std::string> finish() &&;

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

}  // namespace kova::zip
