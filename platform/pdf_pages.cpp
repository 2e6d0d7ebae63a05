#include "platform/pdf_pages.hpp"

// qpdf's smart pointers, as its version 11 wants them.
#define POINTERHOLDER_TRANSITION 4

#include <exception>
#include <vector>

#include <qpdf/Buffer.hh>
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

std::string page_content(QPDFPageObjectHelper& page) {
    std::string content;
    for (auto& stream : page.getPageContents()) {
        // Streams may end in the middle of nowhere; a line feed keeps the last token of one from the next.
        if (!content.empty()) content += '\n';
        const auto data = stream.getStreamData(qpdf_dl_generalized);
        content.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    return content;
}

}  // namespace

std::optional<std::string> wrap_pages(std::string_view document, const std::vector<Image>& images,
                                      PageSize default_size,
                                      const std::function<std::optional<Wrapping>(PageSize)>& wrap) try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    const std::string bytes(document);
    pdf.processMemoryFile("sheet.pdf", bytes.data(), bytes.size());

    std::vector<QPDFObjectHandle> objects;
    for (const Image& image : images) objects.push_back(image_object(pdf, image));

    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const auto wrapping = wrap(page_size(page.getObjectHandle(), default_size));
        if (!wrapping || !add_images(page, images, objects)) return std::nullopt;
        const std::string content = wrapping->before + "\n" + page_content(page) + "\n" + wrapping->after;
        page.getObjectHandle().replaceKey("/Contents",
                                          pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content)));
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
} catch (const std::exception&) {
    return std::nullopt;
}

}  // namespace kova::pdf
