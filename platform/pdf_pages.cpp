#include "platform/pdf_pages.hpp"

// qpdf's smart pointers, as its version 11 wants them.
#define POINTERHOLDER_TRANSITION 4

#include <exception>
#include <stdexcept>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace kova::pdf {
namespace {

constexpr std::size_t media_box_numbers = 4;
constexpr double min_page_side = 1;

QPDFObjectHandle image_object(QPDF& document, const Image& image) {
    auto stream = QPDFObjectHandle::newStream(&document, std::string(image.zlib_rgb));
    auto dictionary = stream.getDict();
    dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dictionary.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    return document.makeIndirectObject(stream);
}

// Only the page's own box counts: one inherited from the page tree is taken for the default.
PageSize page_size(QPDFObjectHandle page, PageSize default_size) {
    auto box = page.getKey("/MediaBox");
    if (!box.isArray() || box.getArrayNItems() < static_cast<int>(media_box_numbers)) return default_size;
    std::vector<double> numbers;
    for (int index = 0; index < static_cast<int>(media_box_numbers); ++index) {
        auto item = box.getArrayItem(index);
        if (!item.isNumber()) return default_size;
        numbers.push_back(item.getNumericValue());
    }
    const auto width = static_cast<float>(numbers[2] - numbers[0]);
    const auto height = static_cast<float>(numbers[3] - numbers[1]);
    if (width <= min_page_side || height <= min_page_side) return default_size;
    return {width, height};
}

// A page without resources of its own takes a copy of those it inherits, so that its fonts stay.
QPDFObjectHandle own_resources(QPDFPageObjectHelper& page) {
    auto resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    } else if (!page.getObjectHandle().hasKey("/Resources")) {
        resources = resources.shallowCopy();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    return resources;
}

bool add_images(QPDFPageObjectHelper& page, const std::vector<Image>& images,
                const std::vector<QPDFObjectHandle>& objects) {
    auto resources = own_resources(page);
    auto xobjects = resources.getKey("/XObject");
    if (xobjects.isNull()) {
        xobjects = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
    }
    if (!xobjects.isDictionary()) return false;
    for (std::size_t index = 0; index < images.size(); ++index)
        xobjects.replaceKey("/" + std::string(images[index].name), objects[index]);
    return true;
}

// Thrown from within qpdf's decoding, which it may catch: `CappedContent` remembers that the limit was passed.
struct ContentTooLarge : std::length_error {
    ContentTooLarge() : std::length_error("page content too large") {}
};

// Collects decoded content and stops the decoding once `room` is spent: a few kilobytes of Flate can stand for
// gigabytes.
class CappedContent final : public Pipeline {
public:
    CappedContent(std::string& content, std::size_t& room)
        : Pipeline("page content", nullptr), content_(content), room_(room) {}

    void write(unsigned char const* data, size_t length) override {
        if (overflowed || length > room_) {
            overflowed = true;
            throw ContentTooLarge();
        }
        room_ -= length;
        content_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

    bool overflowed = false;

private:
    std::string& content_;
    std::size_t& room_;
};

// Empty when a stream cannot be decoded; `room` is what the document may still decode.
std::optional<std::string> page_content(QPDFPageObjectHelper& page, std::size_t& room) {
    std::string content;
    for (auto& stream : page.getPageContents()) {
        // Streams may end in the middle of nowhere; a line feed keeps the last token of one from the next.
        if (!content.empty()) content += '\n';
        CappedContent sink(content, room);
        bool decoded = false;
        bool complete = false;
        try {
            complete = stream.pipeStreamData(&sink, &decoded, 0, qpdf_dl_generalized, true, false);
        } catch (const ContentTooLarge&) {
        }
        if (sink.overflowed) throw ContentTooLarge();
        if (!decoded || !complete) return std::nullopt;
    }
    return content;
}

// The writer decodes a stream to compress it again unless its filter is one /FlateDecode, and it writes metadata
// decoded: a filter list or metadata of a few kilobytes could make it inflate gigabytes. Those that came filtered go
// out as they came.
void keep_filtered_streams(QPDF& document) {
    for (auto& object : document.getAllObjects())
        if (object.isStream() && !object.getDict().getKey("/Filter").isNull()) object.setFilterOnWrite(false);
}

}  // namespace

std::variant<std::string, WrapFailure> wrap_pages(std::string_view document, const std::vector<Image>& images,
                                                  PageSize default_size,
                                                  const std::function<std::optional<Wrapping>(PageSize)>& wrap,
                                                  std::size_t max_content_bytes) try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    const std::string bytes(document);
    pdf.processMemoryFile("sheet.pdf", bytes.data(), bytes.size());
    keep_filtered_streams(pdf);

    std::vector<QPDFObjectHandle> objects;
    for (const Image& image : images) objects.push_back(image_object(pdf, image));

    std::size_t room = max_content_bytes;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const auto wrapping = wrap(page_size(page.getObjectHandle(), default_size));
        if (!wrapping || !add_images(page, images, objects)) return WrapFailure::unreadable;
        const auto own = page_content(page, room);
        if (!own) return WrapFailure::unreadable;
        const std::string content = wrapping->before + "\n" + *own + "\n" + wrapping->after;
        page.getObjectHandle().replaceKey("/Contents",
                                          pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content)));
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Fonts and pictures pass through as they came: decoding them again would cost what the limit above saves.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
} catch (const ContentTooLarge&) {
    return WrapFailure::too_large;
} catch (const std::exception&) {
    return WrapFailure::unreadable;
}

}  // namespace kova::pdf
