/*
 * Reads the glyphs of a PDF's first page by having Poppler display it on an output device that
 * records instead of drawing. Poppler is set up once per process, before a document is opened. It
 * then calls the device for each glyph, which stores the text, the transformed position and a
 * width worked out from the font's own metrics.
 */
#include "platform/pdf.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>

#include "platform/text.hpp"

namespace kova::pdf {
namespace {

constexpr double points_per_inch = 72;
constexpr double min_horizontal_scale = 0.01;

class GlyphCollector final : public OutputDev {
public:
    bool upsideDown() override { return false; }
    bool useDrawChar() override { return true; }
    // Type 3 glyphs arrive through `drawChar` too, instead of having their drawing procedures run.
    bool interpretType3Chars() override { return false; }

    void drawChar(GfxState* state, double x, double y, double /*dx*/, double /*dy*/, double /*originX*/,
                  double /*originY*/, CharCode code, int byte_count, const Unicode* unicode,
                  int unicode_length) override {
        Glyph glyph;
        for (int i = 0; i < unicode_length; ++i) text::append(glyph.text, static_cast<char32_t>(unicode[i]));
        state->transform(x, y, &glyph.x, &glyph.y);
        // Built from the font's width, so character and word spacing are left out: a width of 0.5
        // at size 12 and scale 1 gives 6.
        glyph.width = horizontal_scale(*state) * glyph_width(*state, code, byte_count) * std::abs(state->getFontSize());
        glyphs.push_back(std::move(glyph));
    }

    std::vector<Glyph> glyphs;

private:
    // The horizontal scale of the text rendering matrix, font size left out.
    static double horizontal_scale(const GfxState& state) {
        const auto& text = state.getTextMat();
        const auto& ctm = state.getCTM();
        const double scale = std::abs(state.getHorizScaling() * (text[0] * ctm[0] + text[1] * ctm[2]));
        // Text turned by 90 degrees has a scale of 0 and gets the minimum, as does a NaN, for
        // which the comparison is false.
        return scale >= min_horizontal_scale ? scale : min_horizontal_scale;
    }

    // Per unit of font size.
    static double glyph_width(const GfxState& state, CharCode code, int length) {
        const GfxFont* font = state.getFont().get();
        if (font == nullptr) return 0;
        if (font->isCIDFont()) {
            // Poppler hands over the glyph's number, not its bytes; they are the same in the identity encodings
            // that producers embed.
            std::array<char, sizeof(CharCode)> bytes{};
            const int count = std::clamp(length, 1, static_cast<int>(bytes.size()));
            // Writes the code with its highest byte first: 0x0123 in two bytes becomes 01 23.
            for (int i = 0; i < count; ++i) bytes[count - 1 - i] = static_cast<char>((code >> (8 * i)) & 0xFF);
            return static_cast<const GfxCIDFont*>(font)->getWidth(bytes.data(), count);
        }
        // A larger code would wrap round in the cast and fetch another glyph's width.
        return code < 256 ? static_cast<const Gfx8BitFont*>(font)->getWidth(static_cast<unsigned char>(code)) : 0;
    }
};

void quiet_errors(ErrorCategory /*category*/, Goffset /*position*/, const char* /*message*/) {}

void set_up_poppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        globalParams = std::make_unique<GlobalParams>();
        setErrorCallback(quiet_errors);
    });
}

}  // namespace

std::optional<std::vector<Glyph>> first_page_glyphs(std::string_view document) {
    set_up_poppler();
    // `PDFDoc` takes ownership of the stream. The stream reads the caller's bytes in place, so
    // `document` must outlive `doc`.
    auto* stream = new MemStream(document.data(), 0, static_cast<Goffset>(document.size()), Object(objNull));
    PDFDoc doc(stream);
    if (!doc.isOk() || doc.getNumPages() < 1) return std::nullopt;
    GlyphCollector collector;
    doc.displayPage(&collector, 1, points_per_inch, points_per_inch, 0, true, false, false);
    // A member is not moved by a plain return, so without the move the whole vector would be
    // copied.
    return std::move(collector.glyphs);
}

}  // namespace kova::pdf
