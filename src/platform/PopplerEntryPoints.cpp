// The PDF library's functions that PdfRenderer calls, loaded at their first
// call (LazyLibrary.h). Its interface is C++: these are its own member
// functions, defined here with the header's declarations, each calling the
// library's definition by its symbol name. On this ABI a member function is
// called as a function whose first argument is `this` (after the address
// of a returned class object), and both classes hold only a pointer to
// their data, so the destructors here destroy nothing of their own.
#include <poppler-qt6.h>

#include "platform/LazyLibrary.h"

namespace {

rendivo::LazyLibrary popplerQt(RENDIVO_SONAME_POPPLER_QT6);

template <class Function>
Function* real(const char* symbol) {
    return reinterpret_cast<Function*>(popplerQt.function(symbol));
}

}  // namespace

namespace Poppler {

std::unique_ptr<Document> Document::loadFromData(const QByteArray& fileContents, const QByteArray& ownerPassword,
                                                 const QByteArray& userPassword) {
    static const auto call = real<std::unique_ptr<Document>(const QByteArray&, const QByteArray&, const QByteArray&)>(
        "_ZN7Poppler8Document12loadFromDataERK10QByteArrayS3_S3_");
    return call(fileContents, ownerPassword, userPassword);
}

Document::~Document() {
    static const auto call = real<void(Document*)>("_ZN7Poppler8DocumentD1Ev");
    call(this);
}

bool Document::isLocked() const {
    static const auto call = real<bool(const Document*)>("_ZNK7Poppler8Document8isLockedEv");
    return call(this);
}

int Document::numPages() const {
    static const auto call = real<int(const Document*)>("_ZNK7Poppler8Document8numPagesEv");
    return call(this);
}

std::unique_ptr<Page> Document::page(int index) const {
    static const auto call = real<std::unique_ptr<Page>(const Document*, int)>("_ZNK7Poppler8Document4pageEi");
    return call(this, index);
}

void Document::setPaperColor(const QColor& color) {
    static const auto call = real<void(Document*, const QColor&)>("_ZN7Poppler8Document13setPaperColorERK6QColor");
    call(this, color);
}

void Document::setRenderHint(RenderHint hint, bool on) {
    static const auto call =
        real<void(Document*, RenderHint, bool)>("_ZN7Poppler8Document13setRenderHintENS0_10RenderHintEb");
    call(this, hint, on);
}

Page::~Page() {
    static const auto call = real<void(Page*)>("_ZN7Poppler4PageD1Ev");
    call(this);
}

QSizeF Page::pageSizeF() const {
    static const auto call = real<QSizeF(const Page*)>("_ZNK7Poppler4Page9pageSizeFEv");
    return call(this);
}

QImage Page::renderToImage(double xres, double yres, int x, int y, int w, int h, Rotation rotate) const {
    static const auto call = real<QImage(const Page*, double, double, int, int, int, int, Rotation)>(
        "_ZNK7Poppler4Page13renderToImageEddiiiiNS0_8RotationE");
    return call(this, xres, yres, x, y, w, h, rotate);
}

}  // namespace Poppler
