#include "records/capture_store.hpp"

#include <array>
#include <span>
#include <utility>

namespace kova {
namespace {

template <class Captures>
struct Collection {
    Captures captures;
};
using WrittenCollection = Collection<std::span<const StoredCapture>>;
using ReadCollection = Collection<std::vector<StoredCapture>>;
KOVA_RECORD(WrittenCollection, captures);
KOVA_RECORD(ReadCollection, captures);

// Unlike other records a collection has no array form: an array can only be a single capture.
bool read_collection(json::Reader& reader, void* list) {
    ReadCollection collection;
    if (reader.peek().kind != json::Token::Kind::object_begin) return false;
    if (!json::Codec<ReadCollection>::read(reader, collection)) return false;
    static_cast<CaptureList*>(list)->captures = std::move(collection.captures);
    return true;
}

bool read_single(json::Reader& reader, void* list) {
    auto& captures = static_cast<CaptureList*>(list)->captures;
    captures.assign(1, {});
    return json::Codec<StoredCapture>::read(reader, captures.front());
}

}  // namespace

void json::Codec<CaptureList>::write(Writer& writer, const CaptureList& list) {
    Codec<WrittenCollection>::write(writer, {list.captures});
}

bool json::Codec<CaptureList>::read(Reader& reader, CaptureList& list) {
    return reader.untagged(&list, "Wire", std::array{read_collection, read_single});
}

}  // namespace kova
