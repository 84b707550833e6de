/*
 * Tests ImageDecoding, which judges a file by both its extension and its content, and its helpers.
 * These are sniffKind and isSupportedImageFile, the supported MIME types and the extension lookup,
 * header-only pixelSize, and decodeBounded. decodeBounded refuses bitmaps over a pixel budget,
 * scales to a longest side without enlarging, applies the file orientation, and draws SVG and the
 * first PDF page. Files are built in memory with the ImageTestFiles helpers and written to a
 * TempDir. The sniffing cases run from one parameterised table, and the last test runs
 * decodeBounded from many threads at once.
 */
#include "storage/ImageDecoding.h"

#include "ImageTestFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <string_view>

using namespace rendivo;
using rendivo::test::TempDir;

namespace {

// Cases that need an encoder plugin which may be absent are skipped rather than failed.
bool canWrite(const char* format) { return QImageWriter::supportedImageFormats().contains(format); }

// Plain head of a PDF that sniffKind takes as a pdf, though it holds no page. It is accepted in
// the support table, yet decodeBounded gives nothing for it.
QByteArray pdfHead() { return QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"); }

// ---- isSupportedImageFile: name and content ----

using ImageKind = ImageDecoding::ImageKind;
// Expected kind for a rejected file. isSupportedImageFile is expected to be false exactly when
// this is the expectation.
constexpr std::optional<ImageKind> kRefused = std::nullopt;

struct SupportCase {
    std::string_view name;
    const char* fileName;
    // A function, so the bytes are built only after the skip check. Encoding WebP or TIFF without
    // a writer would otherwise happen first.
    std::function<QByteArray()> content;
    std::optional<ImageKind> expected;
    const char* neededWriter = nullptr;  // a Qt image writer the case needs
};

// A file is accepted only when its extension is supported and its content sniffs as a supported
// kind, though the two need not agree. Because of this, an ICO, SVG text under ".png", a cut
// header or an empty file are refused. An SVG tag is looked for in any letter case within the
// first 512 bytes, even after invalid UTF-8, and an XML declaration alone is enough.
const SupportCase kSupportCases[] = {
    {"Png", "photo.png", [] { return test::encodedImage(test::flatImage(30, 20), "png"); }, ImageKind::bitmap},
    {"UpperCaseExtension", "PHOTO.PNG", [] { return test::encodedImage(test::flatImage(30, 20), "png"); }, ImageKind::bitmap},
    {"Jpeg", "photo.jpg", [] { return test::encodedImage(test::flatImage(30, 20), "jpeg"); }, ImageKind::bitmap},
    {"Bmp", "photo.bmp", [] { return test::encodedImage(test::flatImage(30, 20), "bmp"); }, ImageKind::bitmap},
    {"Tiff", "photo.tiff", [] { return test::encodedImage(test::flatImage(30, 20), "tiff"); }, ImageKind::bitmap, "tiff"},
    {"Webp", "photo.webp", [] { return test::encodedImage(test::flatImage(30, 20), "webp"); }, ImageKind::bitmap, "webp"},
    // The detected type need not match the extension, only be supported.
    {"JpegNamedPng", "photo.png", [] { return test::encodedImage(test::flatImage(30, 20), "jpeg"); }, ImageKind::bitmap},
    {"TextNamedPng", "notes.png", [] { return QByteArray("just some plain text, not an image\n"); }, kRefused},
    {"IconNamedPng", "icon.png", [] { return test::encodedImage(test::flatImage(16, 16), "ico"); }, kRefused},
    {"SvgContentNamedPng", "drawing.png", [] { return test::svgDocument(20, 10); }, kRefused},
    {"PngNamedTxt", "photo.txt", [] { return test::encodedImage(test::flatImage(30, 20), "png"); }, kRefused},
    {"PngWithoutExtension", "photo", [] { return test::encodedImage(test::flatImage(30, 20), "png"); }, kRefused},
    {"TruncatedPngHeader", "cut.png", [] { return test::encodedImage(test::flatImage(30, 20), "png").left(6); }, kRefused},
    {"GifFromBytes", "dot.gif", [] { return QByteArray(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;", 35); },
     ImageKind::bitmap},
    {"Pdf", "doc.pdf", [] { return pdfHead(); }, ImageKind::pdf},
    {"PdfWithoutMagic", "doc.pdf", [] { return QByteArray("1 0 obj %PDF-1.4 later on\n"); }, kRefused},
    {"Svg", "drawing.svg", [] { return test::svgDocument(20, 10); }, ImageKind::svg},
    {"SvgTagInCapitals", "drawing.svg", [] { return test::svgDocument(20, 10, "SVG"); }, ImageKind::svg},
    {"SvgXmlDeclarationOnly", "drawing.svg", [] { return QByteArray("<?XML version=\"1.0\"?><!-- no tag yet -->"); }, ImageKind::svg},
    {"SvgTagAfterFirst512Bytes", "drawing.svg",
     [] { return QByteArray(600, ' ') + test::svgDocument(20, 10); }, kRefused},
    {"SvgWithoutTag", "drawing.svg", [] { return QByteArray("hello <b>world</b>"); }, kRefused},
    {"SvgWithBrokenUtf8", "drawing.svg", [] { return QByteArray("\xff\xfe\xc3<sVg width=\"1\"/>"); }, ImageKind::svg},
    {"EmptyPng", "empty.png", [] { return QByteArray(); }, kRefused},
    {"EmptySvg", "empty.svg", [] { return QByteArray(); }, kRefused},
};

class SupportedImageFile : public ::testing::TestWithParam<SupportCase> {};

TEST_P(SupportedImageFile, AnswersByExtensionAndContent) {
    const SupportCase& c = GetParam();
    if (c.neededWriter && !canWrite(c.neededWriter))
        GTEST_SKIP() << "no Qt writer for " << c.neededWriter << " (qt6-image-formats-plugins)";
    TempDir dir;
    const QString path = dir.write(QString::fromLatin1(c.fileName), c.content());
    EXPECT_EQ(ImageDecoding::sniffKind(path), c.expected);
    // Both answers are checked, so the boolean test must agree with the kind.
    EXPECT_EQ(ImageDecoding::isSupportedImageFile(path), c.expected.has_value());
}

// Names each instance after its row, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, SupportedImageFile, ::testing::ValuesIn(kSupportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- isSupportedImageFile: the file itself ----

// Sparse files: their size is what counts, nothing is written to disk.
QString pdfOfSize(const TempDir& dir, const QString& name, qint64 size) {
    // resize extends the short PDF head to the wanted size without writing the bytes.
    const QString path = dir.write(name, pdfHead());
    QFile file(path);
    if (!file.resize(size))
        throw std::runtime_error("cannot size test file");
    return path;
}

TEST(SupportedImageFileLimits, SizeLimitIs64MiBInclusive) {
    TempDir dir;
    // Exactly kMaximumFileSize passes and one byte more is refused, so the limit includes its own
    // value.
    EXPECT_TRUE(ImageDecoding::isSupportedImageFile(pdfOfSize(dir, "exact.pdf", ImageDecoding::kMaximumFileSize)));
    EXPECT_FALSE(ImageDecoding::isSupportedImageFile(pdfOfSize(dir, "over.pdf", ImageDecoding::kMaximumFileSize + 1)));
}

TEST(SupportedImageFileLimits, OnlyRegularFilesAreRead) {
    TempDir dir;
    // A FIFO would block a plain open-and-read forever.
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO, a folder, a missing file, an empty path and /dev/zero, whose content never ends,
    // must all answer false without blocking.
    EXPECT_FALSE(ImageDecoding::isSupportedImageFile(fifo));

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    EXPECT_FALSE(ImageDecoding::isSupportedImageFile(dir.filePath("folder.png")));
    EXPECT_FALSE(ImageDecoding::isSupportedImageFile(dir.filePath("missing.png")));
    EXPECT_FALSE(ImageDecoding::isSupportedImageFile(QString()));
    EXPECT_FALSE(ImageDecoding::isSupportedImageFile(QStringLiteral("/dev/zero")));
}

TEST(SupportedImageTypes, AreTheNineFormatsInPanelOrder) {
    EXPECT_EQ(ImageDecoding::supportedImageTypes(),
              (QStringList{"image/png", "image/jpeg", "image/heif", "image/gif", "image/tiff", "image/bmp",
                           "image/webp", "application/pdf", "image/svg+xml"}));
    using T = ImageDecoding::ImageType;
    // The lookup ignores letter case and knows the aliases "heic" and "tif". A bare "png" has no
    // extension and gives nullopt.
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("a.heic"), T::heic);
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("a.JPEG"), T::jpeg);
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("a.tif"), T::tiff);
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("a.gif"), T::gif);
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("a.ico"), std::nullopt);
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("a.txt"), std::nullopt);
    EXPECT_EQ(ImageDecoding::supportedTypeForFileName("png"), std::nullopt);
}

// ---- pixelSize ----

TEST(PixelSize, ComesFromTheHeaderOfBitmapsOnly) {
    TempDir dir;
    const QString png = dir.filePath("a.png");
    test::writeImage(png, test::flatImage(300, 200), "png");
    // Read from the header. The JPEG below gives its stored 40×20 although orientation 6 shows it
    // as 20×40. Text, SVG and missing files give nullopt.
    EXPECT_EQ(ImageDecoding::pixelSize(png), QSize(300, 200));

    // The stored size, before the orientation is applied.
    const QString rotated =
        dir.write("rotated.jpg", test::jpegWithOrientation(test::encodedImage(test::flatImage(40, 20), "jpeg"), 6));
    EXPECT_EQ(ImageDecoding::pixelSize(rotated), QSize(40, 20));

    EXPECT_EQ(ImageDecoding::pixelSize(dir.write("t.png", "text")), std::nullopt);
    EXPECT_EQ(ImageDecoding::pixelSize(dir.write("v.svg", test::svgDocument(20, 10))), std::nullopt);
    EXPECT_EQ(ImageDecoding::pixelSize(dir.filePath("missing.png")), std::nullopt);
}

// ---- decodeBounded ----

class DecodeBounded : public ::testing::Test {
protected:
    TempDir dir;
    test::LogLines log;
};

TEST_F(DecodeBounded, RefusesAnImageOverTheBudgetWithoutDecodingIt) {
    const QString path = dir.filePath("huge.png");
    test::writeImage(path, test::flatMonoImage(10000, 9000), "png");

    // The image has 10000×9000 = 90,000,000 pixels, over the budget, so it is refused with one log
    // line. The next test's 10000×8000 = 80,000,000 is accepted.
    EXPECT_EQ(ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, 4096), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("Refusing to decode an image of 10000×9000 pixels")), 1) << log.all().join('\n').toStdString();
}

TEST_F(DecodeBounded, DecodesAnImageWithinTheBudgetToAThumbnail) {
    const QString path = dir.filePath("large.png");
    test::writeImage(path, test::flatMonoImage(10000, 8000), "png");

    const auto image = ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, 4096);
    ASSERT_TRUE(image);
    // The longest side is cut to 4096, and the other follows the ratio: 8000 × 4096 / 10000 =
    // 3276.8, which rounds to 3277.
    EXPECT_EQ(image->size(), QSize(4096, 3277));
    EXPECT_EQ(log.count(QStringLiteral("Refusing")), 0);
}

TEST_F(DecodeBounded, AProductEqualToTheBudgetIsDecoded) {
    const QString path = dir.filePath("exact.png");
    test::writeImage(path, test::flatImage(100, 50), "png");
    // 100×50 = 5000 pixels, so a budget of 5000 decodes and 4999 refuses. Only the refusal logs.
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 5000, 400).value_or(QImage()).size(), QSize(100, 50));
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 4999, 400), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("Refusing to decode an image of 100×50 pixels")), 1);
}

TEST_F(DecodeBounded, NeverEnlargesAndKeepsTheColour) {
    const QString path = dir.filePath("small.png");
    test::writeImage(path, test::flatImage(120, 80, QColor(10, 200, 30)), "png");

    const auto whole = ImageDecoding::decodeBounded(path, 1'000'000, 4096);
    ASSERT_TRUE(whole);
    // A maximum side larger than the image leaves it at 120×80, so the image is never enlarged.
    // The colour is checked in both results, so that scaling does not change it.
    EXPECT_EQ(whole->size(), QSize(120, 80));
    EXPECT_EQ(QColor(whole->pixel(60, 40)), QColor(10, 200, 30));

    const auto thumbnail = ImageDecoding::decodeBounded(path, 1'000'000, 30.9);  // cut to 30
    ASSERT_TRUE(thumbnail);
    // A 30.9 side is cut to 30, and 80 × 30 / 120 gives the 20.
    EXPECT_EQ(thumbnail->size(), QSize(30, 20));
    EXPECT_EQ(QColor(thumbnail->pixel(15, 10)), QColor(10, 200, 30));
}

TEST_F(DecodeBounded, AppliesTheFileOrientation) {
    // Orientation 6: the stored 40 × 20 pixels are shown turned a quarter clockwise.
    const QString path =
        dir.write("rotated.jpg", test::jpegWithOrientation(test::encodedImage(test::flatImage(40, 20), "jpeg"), 6));

    // The turned image is 20×40. With a maximum side of 10, the longer side becomes 10 and the
    // other 5.
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 1'000'000, 4096).value_or(QImage()).size(), QSize(20, 40));
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 1'000'000, 10).value_or(QImage()).size(), QSize(5, 10));
}

TEST_F(DecodeBounded, DrawsSvgAtTheReducedSizeWithoutTheBudget) {
    const QString path = dir.write("drawing.svg", test::svgDocument(200, 100));
    // A budget of 1 pixel does not stop a vector drawing. A side of 50 gives 50×25, and a side of
    // 400 keeps the drawing's own 200×100.
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 1, 50).value_or(QImage()).size(), QSize(50, 25));
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 1, 400).value_or(QImage()).size(), QSize(200, 100));
}

TEST_F(DecodeBounded, AVectorFileOverTheLibraryLimitIsNotRead) {
    // A vector image is read whole to be drawn, so its file is held to the
    // library's 64 MiB: a valid drawing padded past it gives nothing.
    QByteArray svg = test::svgDocument(200, 100);
    // The padding makes the file exactly one byte over the limit. chop(1) then brings it to the
    // limit itself, which is still drawn.
    const qint64 padding = ImageDecoding::kMaximumFileSize + 1 - svg.size();
    svg.append(QByteArray(padding, ' '));
    const QString path = dir.write("huge.svg", svg);
    ASSERT_EQ(QFileInfo(path).size(), ImageDecoding::kMaximumFileSize + 1);
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 1, 50), std::nullopt);
    svg.chop(1);
    EXPECT_EQ(ImageDecoding::decodeBounded(dir.write("limit.svg", svg), 1, 50).value_or(QImage()).size(), QSize(50, 25));
}

TEST_F(DecodeBounded, DrawsTheFirstPdfPageAtTheReducedSizeWithoutTheBudget) {
    const QString path = dir.write("page.pdf", test::pdfDocument(200, 100));
    ASSERT_TRUE(ImageDecoding::isSupportedImageFile(path));
    const auto thumbnail = ImageDecoding::decodeBounded(path, 1, 50);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(50, 25));
    // A centre green of about 128 shows the page was really drawn, not only sized.
    EXPECT_NEAR(QColor(thumbnail->pixel(25, 12)).green(), 128, 3);
    EXPECT_EQ(ImageDecoding::decodeBounded(path, 1, 4096).value_or(QImage()).size(), QSize(200, 100));
}

TEST_F(DecodeBounded, OtherFailuresGiveNoneWithoutALogLine) {
    EXPECT_EQ(ImageDecoding::decodeBounded(dir.write("t.png", "text"), 1'000'000, 400), std::nullopt);
    // A PDF head with no page, a missing file, a maximum side under one pixel (0.5) and NaN all
    // give nullopt, and none of them logs a refusal.
    EXPECT_EQ(ImageDecoding::decodeBounded(dir.write("d.pdf", pdfHead()), 1'000'000, 400), std::nullopt);
    EXPECT_EQ(ImageDecoding::decodeBounded(dir.filePath("missing.png"), 1'000'000, 400), std::nullopt);

    const QString png = dir.filePath("a.png");
    test::writeImage(png, test::flatImage(20, 20), "png");
    EXPECT_EQ(ImageDecoding::decodeBounded(png, 1'000'000, 0.5), std::nullopt);
    EXPECT_EQ(ImageDecoding::decodeBounded(png, 1'000'000, std::nan("")), std::nullopt);

    // A header that promises pixels the file does not hold.
    QByteArray cut = test::encodedImage(test::flatImage(200, 200, Qt::red), "jpeg");
    // Keeps a third of the encoded bytes, so the header still promises 200×200.
    cut.truncate(cut.size() / 3);
    const auto partial = ImageDecoding::decodeBounded(dir.write("cut.jpg", cut), 1'000'000, 400);
    (void)partial;  // a reader may give the rows it has; it must not crash
    EXPECT_EQ(log.count(QStringLiteral("Refusing")), 0);
}

// The whiteboard decodes off the main thread, several images at once.
TEST(DecodeBoundedThreads, DecodesOnManyThreadsAtOnce) {
    TempDir dir;
    const QString png = dir.filePath("a.png");
    test::writeImage(png, test::flatImage(300, 200), "png");
    const QString jpeg = dir.write("b.jpg", test::jpegWithOrientation(test::encodedImage(test::flatImage(300, 200), "jpeg"), 6));
    const QString svg = dir.write("c.svg", test::svgDocument(300, 200));
    const QString pdf = dir.write("d.pdf", test::pdfDocument(300, 200));
    const std::pair<QString, QSize> expected[] = {
        {png, QSize(60, 40)}, {jpeg, QSize(40, 60)}, {svg, QSize(60, 40)}, {pdf, QSize(60, 40)}};

    QThreadPool pool;
    pool.setMaxThreadCount(8);
    std::atomic<int> right{0};
    // 32 jobs over 8 threads run each of the four files 8 times. With a side of 60, 300×200
    // becomes 60×40, and the turned JPEG becomes 40×60.
    constexpr int kJobs = 32;
    for (int i = 0; i < kJobs; ++i) {
        pool.start([&, i] {
            const auto& [path, size] = expected[i % 4];
            const auto image = ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, 60);
            if (image && image->size() == size && ImageDecoding::isSupportedImageFile(path))
                ++right;
        });
    }
    // waitForDone comes before the count is read. The counter is atomic because the jobs increment
    // it at the same time.
    pool.waitForDone();
    EXPECT_EQ(right.load(), kJobs);
}

}  // namespace
