#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/codec.hpp"
#include "platform/json/record.hpp"
#include "records/signature.hpp"

namespace kova {

/// One kept capture. The times are seconds since the epoch.
struct StoredCapture {
    SignatureCapture capture;
    std::int64_t captured_at = 0;
    std::int64_t expires_at = 0;

    bool operator==(const StoredCapture&) const = default;
};
KOVA_RECORD(StoredCapture, capture, captured_at, expires_at);

/// A user's kept captures. A lone `StoredCapture` reads as a list of one.
struct CaptureList {
    std::vector<StoredCapture> captures;

    bool operator==(const CaptureList&) const = default;
};

template <>
struct json::Codec<CaptureList> {
    static void write(Writer& writer, const CaptureList& list);
    static bool read(Reader& reader, CaptureList& list);
};

/// The JSON of a `CaptureList`, sealed by the vault.
struct SealedRecord {
    /// The version of this envelope.
    std::uint32_t v = 1;
    /// The identifier of the key. Without one, each key is tried.
    std::optional<std::string> k;
    /// The nonce, and the ciphertext with its tag, in base64.
    std::string n;
    std::string c;

    bool operator==(const SealedRecord&) const = default;
};
KOVA_RECORD(SealedRecord, v, k | left_out_when_empty, n, c);

/// What the store holds for one user.
using Record = std::variant<SealedRecord, CaptureList>;
KOVA_UNTAGGED(Record);

}  // namespace kova
