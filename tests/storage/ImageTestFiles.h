#pragma once

// Image files and log capture for the image library tests. Images are made
// with QImage/QImageWriter; large ones are 1-bit flat images, which take a
// bit a pixel in memory and compress to almost nothing.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <stdexcept>

namespace rendivo::test {

inline void writeImage(const QString& path, const QImage& image, const QByteArray& format) {
    QImageWriter writer(path, format);
    if (!writer.write(image))
        throw std::runtime_error("cannot write test image: " + writer.errorString().toStdString());
}

// A flat colour image of `width` × `height` pixels.
inline QImage flatImage(int width, int height, QColor colour = QColor(40, 127, 117)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A large flat black-and-white image: one bit a pixel.
inline QImage flatMonoImage(int width, int height) {
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        throw std::runtime_error("cannot make test image");
    image.fill(0);
    return image;
}

inline QByteArray encodedImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error("cannot encode test image");
    return bytes;
}

// `jpeg` with an Exif orientation tag (1 to 8) put right after its start
// marker. Qt's writer turns the pixels itself instead of tagging them, so
// a tagged file has to be made by hand.
inline QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);                 // big-endian TIFF header, IFD at 8
    exif += QByteArray("\0\x01", 2);                                // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);           // Orientation, SHORT, count 1
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray("\0\0", 2);
    exif += QByteArray("\0\0\0\0", 4);                            // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline QByteArray svgDocument(int width, int height, const char* tag = "svg") {
    return QStringLiteral(R"(<%1 xmlns="http://www.w3.org/2000/svg" width="%2" height="%3" viewBox="0 0 %2 %3">)"
                          R"(<rect width="%2" height="%3" fill="#287f75"/></%1>)")
        .arg(QLatin1String(tag))
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A one-page PDF of `width` × `height` points, filled with one colour.
inline QByteArray pdfDocument(int width, int height) {
    const QByteArray content = "0.16 0.5 0.46 rg 0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height) + " re f";
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height) +
            "] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < 4; ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Collects every Qt log message while alive.
class LogLines {
public:
    LogLines() {
        std::lock_guard lock(mutex());
        lines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            std::lock_guard lock(mutex());
            lines() << message;
        });
    }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList all() const {
        std::lock_guard lock(mutex());
        return lines();
    }
    qsizetype count(const QString& text) const {
        qsizetype n = 0;
        for (const QString& line : all())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    QtMessageHandler m_previous = nullptr;
};

}  // namespace rendivo::test
