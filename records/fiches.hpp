#pragma once

#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace kova {

/// What is stored about an uploaded course sheet.
struct FicheMeta {
    /// A random UUID.
    std::string id;
    std::string ue_code;
    std::string uploader_id;
    std::string title;
    std::string mime;
    /// In bytes.
    std::uint64_t size = 0;
    /// Of the file, in lower-case hexadecimal.
    std::string sha256;
    /// Seconds since the epoch.
    std::int64_t upload_ts = 0;

    bool operator==(const FicheMeta&) const = default;
};
KOVA_RECORD(FicheMeta, id, ue_code, uploader_id, title, mime, size, sha256, upload_ts);

/// A course sheet as it is listed for one student, who is not told its uploader.
struct FicheListEntry {
    std::string id;
    std::string ue_code;
    std::string title;
    std::string mime;
    std::uint64_t size = 0;
    std::int64_t upload_ts = 0;
    /// How many users have flagged it.
    std::uint64_t flags = 0;
    /// Whether that student uploaded it.
    bool mine = false;

    bool operator==(const FicheListEntry&) const = default;
};
KOVA_RECORD(FicheListEntry, id, ue_code, title, mime, size, upload_ts, flags, mine);

}  // namespace kova
