#pragma once

#include <memory>
#include <string_view>

#include <glib-object.h>

/// Ownership of what GLib hands over. Only the shell's .cpp files include this.
namespace kova::shell {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

/// A text that GLib allocated.
class GlibText {
public:
    explicit GlibText(char* text) : text_(text) {}
    GlibText(const GlibText&) = delete;
    GlibText& operator=(const GlibText&) = delete;
    ~GlibText() { g_free(text_); }

    [[nodiscard]] const char* get() const { return text_; }
    [[nodiscard]] std::string_view view() const { return text_ == nullptr ? std::string_view() : text_; }

private:
    char* text_;
};

}  // namespace kova::shell
