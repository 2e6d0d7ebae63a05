#include "platform/zip.hpp"

#include <cstdlib>
#include <cstring>

#include <zip.h>

namespace kova::zip {
namespace {

// 1980-01-01 00:00 in MS-DOS form, the earliest date that ZIP can hold.
constexpr zip_uint16_t dos_time = 0;
constexpr zip_uint16_t dos_date = (0 << 9) | (1 << 5) | 1;

struct SourceReleaser {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceReleaser>;

}  // namespace

struct Reader::Archive {
    zip_t* handle = nullptr;
    ~Archive() {
        if (handle != nullptr) zip_discard(handle);
    }
};

Reader::Reader(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {
    const zip_int64_t count = zip_get_num_entries(archive_->handle, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_->handle, static_cast<zip_uint64_t>(index), 0, &stat) != 0) continue;
        entries_.push_back({stat.name, stat.comp_method != ZIP_CM_STORE});
    }
}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

std::optional<Reader> Reader::open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) return std::nullopt;
    auto archive = std::make_unique<Archive>();
    archive->handle = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    if (archive->handle == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    return Reader(std::move(archive));
}

std::optional<std::string> Reader::read(std::string_view name) const {
    const std::string key(name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_->handle, key.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return std::nullopt;
    zip_file_t* file = zip_fopen(archive_->handle, key.c_str(), 0);
    if (file == nullptr) return std::nullopt;
    std::string bytes(stat.size, '\0');
    const zip_int64_t count = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    if (count < 0 || static_cast<zip_uint64_t>(count) != stat.size) return std::nullopt;
    return bytes;
}

struct Writer::Archive {
    Source buffer;
    zip_t* handle = nullptr;
    bool broken = false;
    ~Archive() {
        if (handle != nullptr) zip_discard(handle);
    }
};

Writer::Writer() : archive_(std::make_unique<Archive>()) {
    archive_->buffer.reset(zip_source_buffer_create(nullptr, 0, 0, nullptr));
    if (!archive_->buffer) {
        archive_->broken = true;
        return;
    }
    // The archive's closing writes into the buffer, which must outlive it.
    zip_source_keep(archive_->buffer.get());
    archive_->handle = zip_open_from_source(archive_->buffer.get(), ZIP_TRUNCATE, nullptr);
    if (archive_->handle == nullptr) {
        zip_source_free(archive_->buffer.get());
        archive_->broken = true;
    }
}
Writer::Writer(Writer&&) noexcept = default;
Writer::~Writer() = default;

bool Writer::add(const Entry& entry, std::string bytes) {
    if (archive_->broken) return false;
    // libzip reads the data when the archive is closed, so it takes a copy that it frees itself.
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (copy == nullptr) return !(archive_->broken = true);
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer(archive_->handle, copy, bytes.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return !(archive_->broken = true);
    }
    const zip_int64_t index = zip_file_add(archive_->handle, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return !(archive_->broken = true);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    const bool set =
        zip_set_file_compression(archive_->handle, at, entry.compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0 &&
        zip_file_set_dostime(archive_->handle, at, dos_time, dos_date, 0) == 0;
    if (!set) archive_->broken = true;
    return set;
}

std::optional<std::string> Writer::finish() && {
    if (archive_->broken) return std::nullopt;
    const int closed = zip_close(archive_->handle);
    if (closed != 0) return std::nullopt;
    archive_->handle = nullptr;
    zip_source_t* buffer = archive_->buffer.get();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) return std::nullopt;
    std::string bytes(stat.size, '\0');
    const zip_int64_t count = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (count < 0 || static_cast<zip_uint64_t>(count) != stat.size) return std::nullopt;
    return bytes;
}

}  // namespace kova::zip
