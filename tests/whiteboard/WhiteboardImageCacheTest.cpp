/*
 * Tests the whiteboard image cache through injected decode and clock functions: failed decodes are
 * remembered per file until the file changes or appears, decoded images are kept under a byte
 * budget and dropped least recently asked first, and two threads drawing through one cache agree.
 * CountingDecoder wraps a decode function to count calls per path, HandClock gives a time the test
 * advances by hand, and SharedBufferImages makes budget-sized images that cost no real memory. The
 * fixtures declare these helpers before the cache, so they are built before it and destroyed after
 * it, which their lambdas capturing this rely on.
 */
#include "whiteboard/WhiteboardImageCache.h"

#include "WhiteboardTestBoards.h"
#include "storage/ImageDecoding.h"
#include "storage/ImageTestFiles.h"
#include "support/TempDir.h"

#include <QFile>
#include <QHash>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace rendivo {
namespace {

using test::boardOf;
using test::drawnBoard;
using test::imageItem;

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Counts the decodes of each file, passing them on to `decode`.
class CountingDecoder {
public:
    explicit CountingDecoder(WhiteboardImageCache::Decode decode = WhiteboardImageCache::boardDecode())
        : m_decode(std::move(decode)) {}

    WhiteboardImageCache::Decode function() {
        return [this](const QString& path) {
            {
                std::lock_guard lock(m_mutex);
                // Only the count is locked, so decodes on pool threads still run side by side.
                ++m_counts[path];
            }
            return m_decode(path);
        };
    }
    int count(const QString& path) const {
        std::lock_guard lock(m_mutex);
        // value() gives 0 for a path never decoded.
        return m_counts.value(path);
    }

private:
    WhiteboardImageCache::Decode m_decode;
    mutable std::mutex m_mutex;
    QHash<QString, int> m_counts;
};

// A clock the test moves by hand.
struct HandClock {
    std::atomic<std::int64_t> nowNs{1000 * kSecondNs};
    WhiteboardImageCache::MonotonicNs function() {
        return [this] { return nowNs.load(); };
    }
};

// Pictures of 4096 × 4096 (64 MiB as the cache counts them) that all share
// one zeroed buffer, so that a test can pass the 512 MiB bound without using
// the memory: untouched pages of calloc cost nothing.
class SharedBufferImages {
public:
    static constexpr int kSide = 4096;
    // 4096 × 4096 × 4 = 67,108,864 bytes, 64 MiB; the static_assert below checks that eight make
    // the budget.
    static constexpr std::int64_t kBytes = std::int64_t{kSide} * kSide * 4;

    SharedBufferImages() : m_buffer(static_cast<uchar*>(std::calloc(kBytes, 1)), &std::free) {}
    WhiteboardImageCache::Decode function() const {
        const uchar* data = m_buffer.get();
        // A QImage over external data does not copy it, so every image shares the buffer and reads
        // zeros; the buffer must outlive them all.
        return [data](const QString&) -> std::optional<QImage> {
            return QImage(data, kSide, kSide, kSide * 4, QImage::Format_ARGB32_Premultiplied);
        };
    }

private:
    std::unique_ptr<uchar, decltype(&std::free)> m_buffer;
};

QUrl urlOf(const QString& path) { return QUrl::fromLocalFile(path); }

// These paths never exist on disk; only the shared-buffer decoder sees them.
QString pathNumber(int i) { return QStringLiteral("/board/image-%1.png").arg(i); }

// ---- failures are remembered ----

class WhiteboardImageCacheFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    CountingDecoder decoder;
    WhiteboardImageCache cache{decoder.function()};

    QImage drawImageBoard(const QString& path) {
        // The image covers the whole board, so the centre pixel (10, 10) shows either the image or
        // the grey that a failed image leaves.
        return drawnBoard(boardOf(QSizeF(100, 100), {imageItem(path, QRectF(0, 0, 100, 100))}), QSize(20, 20), cache);
    }
};

TEST_F(WhiteboardImageCacheFileTest, CorruptFileIsTriedOnceOverAHundredDraws) {
    // Only the PNG signature is real; the rest is text.
    const QString path = dir.write(QStringLiteral("corrupt.png"), QByteArrayLiteral("\x89PNG\r\n\x1a\n not really"));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(drawImageBoard(path).pixel(10, 10), qRgb(230, 230, 230));
    EXPECT_EQ(decoder.count(path), 1);
}

TEST_F(WhiteboardImageCacheFileTest, RefusalOfAnOversizedImageIsLoggedOnce) {
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    test::writeImage(path, test::flatMonoImage(9000, 9000), "png");
    // Captures log lines from here on, so exactly one refusal may appear over the hundred draws.
    test::LogLines log;
    for (int i = 0; i < 100; ++i)
        drawImageBoard(path);
    EXPECT_EQ(decoder.count(path), 1);
    EXPECT_EQ(log.count(QStringLiteral("Refusing to decode an image of 9000×9000 pixels")), 1);
}

TEST_F(WhiteboardImageCacheFileTest, ReplacedFileIsDecodedAgainAndShown) {
    const QString path = dir.write(QStringLiteral("later.png"), QByteArrayLiteral("not yet an image"));
    // Both failing draws cost one decode; the replaced file then adds exactly one more.
    EXPECT_EQ(drawImageBoard(path).pixel(10, 10), qRgb(230, 230, 230));
    EXPECT_EQ(drawImageBoard(path).pixel(10, 10), qRgb(230, 230, 230));
    ASSERT_TRUE(QFile::remove(path));
    test::writeImage(path, test::flatImage(10, 10, Qt::blue), "png");
    // A new modification time, whatever the clock's resolution.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(drawImageBoard(path).pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(decoder.count(path), 2);
}

TEST_F(WhiteboardImageCacheFileTest, MissingFileStaysFailedUntilItAppears) {
    const QString path = dir.filePath(QStringLiteral("absent.png"));
    // Each call returns an empty optional, after a single decode attempt in all.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(cache.image(urlOf(path)));
    EXPECT_EQ(decoder.count(path), 1);
    test::writeImage(path, test::flatImage(10, 10), "png");
    // Writing the file makes the next call decode again and succeed.
    EXPECT_TRUE(cache.image(urlOf(path)));
    EXPECT_EQ(decoder.count(path), 2);
}

TEST_F(WhiteboardImageCacheFileTest, GoodImageIsDecodedOnce) {
    const QString path = dir.filePath(QStringLiteral("good.png"));
    test::writeImage(path, test::flatImage(10, 10), "png");
    for (int i = 0; i < 10; ++i)
        drawImageBoard(path);
    EXPECT_EQ(decoder.count(path), 1);
}

TEST_F(WhiteboardImageCacheFileTest, PrefetchDecodesAheadOfTheDraw) {
    const QString path = dir.filePath(QStringLiteral("ahead.png"));
    test::writeImage(path, test::flatImage(10, 10, Qt::blue), "png");
    cache.prefetch(urlOf(path));
    // prefetch decodes on the global pool; waiting for it makes the count certain before the draw,
    // which then needs no decode.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(decoder.count(path), 1);
    EXPECT_EQ(drawImageBoard(path).pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(decoder.count(path), 1);
}

// ---- the bound ----

class WhiteboardImageCacheBoundTest : public ::testing::Test {
protected:
    SharedBufferImages images;
    CountingDecoder decoder{images.function()};
    HandClock clock;
    WhiteboardImageCache cache{decoder.function(), clock.function()};

    // A failed ASSERT returns only from this helper.
    void askFor(int i) { ASSERT_TRUE(cache.image(urlOf(pathNumber(i)))); }
};

TEST_F(WhiteboardImageCacheBoundTest, DropsTheImagesAskedForLongestAgoFirst) {
    static_assert(8 * SharedBufferImages::kBytes == WhiteboardImageCache::kByteBudget);
    // Eight fill the budget exactly; image 0 is asked for again later.
    for (int i = 0; i < 8; ++i) {
        askFor(i);
        // Asks 0.1 s apart: images 0 to 7 at 1000.0 to 1000.7 s, then 0 again at 1000.8 s, which
        // leaves 1 as the oldest.
        clock.nowNs += kSecondNs / 10;
    }
    askFor(0);
    // The 10 s jump puts every later ask after all of these.
    clock.nowNs += 10 * kSecondNs;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(decoder.count(pathNumber(i)), 1);

    askFor(8);  // over the budget: image 1 was asked for longest ago
    askFor(0);
    askFor(2);
    EXPECT_EQ(decoder.count(pathNumber(0)), 1);
    EXPECT_EQ(decoder.count(pathNumber(2)), 1);
    askFor(1);  // decoded again, which drops the next oldest, image 3
    EXPECT_EQ(decoder.count(pathNumber(1)), 2);
    clock.nowNs += 10 * kSecondNs;
    // Image 4 is still cached: only 1 and then 3 were dropped.
    askFor(4);
    EXPECT_EQ(decoder.count(pathNumber(4)), 1);
    askFor(3);
    EXPECT_EQ(decoder.count(pathNumber(3)), 2);
}

TEST_F(WhiteboardImageCacheBoundTest, BoardOverTheBudgetDrawnAHundredTimesDecodesEachImageOnce) {
    QList<WhiteboardItem> items;
    // Ten images make 640 MiB, over the 512 MiB budget, yet across 100 draws 1/30 s apart none is
    // decoded twice.
    for (int i = 0; i < 10; ++i)
        items.push_back(imageItem(pathNumber(i), QRectF(10 * i, 0, 10, 10)));
    const auto board = boardOf(QSizeF(100, 10), items);
    for (int draw = 0; draw < 100; ++draw) {
        drawnBoard(board, QSize(100, 10), cache);
        clock.nowNs += kSecondNs / 30;
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(decoder.count(pathNumber(i)), 1) << i;
}

TEST_F(WhiteboardImageCacheBoundTest, ImageHeldByADrawerStaysValidWhenDropped) {
    // Image 0 is asked for 10 s before images 1 to 8, so the ninth image, over the budget, drops
    // it.
    const std::optional<QImage> held = cache.image(urlOf(pathNumber(0)));
    ASSERT_TRUE(held);
    clock.nowNs += 10 * kSecondNs;
    for (int i = 1; i <= 8; ++i)
        askFor(i);
    askFor(0);
    EXPECT_EQ(decoder.count(pathNumber(0)), 2);  // its entry was dropped
    // The held copy still reads the shared buffer: its size stands and pixel (100, 100) is zero,
    // as calloc left it.
    EXPECT_EQ(held->size(), QSize(SharedBufferImages::kSide, SharedBufferImages::kSide));
    EXPECT_EQ(held->pixel(100, 100), 0u);
}

// ---- two threads ----

TEST(WhiteboardImageCacheThreadTest, GuiThreadAndWorkerDrawTheSameBoardAlike) {
    // Text drawn into a QImage off the GUI thread (Qt 6 has no public call
    // that reports it; fontconfig's font database supports it): the worker
    // and the GUI thread must agree on every glyph.
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(64, 48, QImage::Format_RGB32);
    // x * 4 reaches 252 and y * 5 reaches 235, both within 0 to 255, so the gradient is never
    // clipped.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    test::writeImage(path, photo, "png");

    QList<WhiteboardStroke> strokes;
    // Twenty strokes 70 points apart, with widths 2 to 8 from 2 + i % 7.
    for (int i = 0; i < 20; ++i)
        strokes.push_back(test::strokeThrough({{10.0 + 70 * i, 100}, {50.0 + 70 * i, 400}, {20.0 + 70 * i, 900}}, 2 + i % 7,
                                              WhiteboardColor{0.1 * (i % 10), 0.3, 0.6}));
    const auto board = boardOf(WhiteboardDocument::defaultCanvasSize(),
                               {imageItem(path, QRectF(100, 100, 640, 480)), test::textItem(QStringLiteral("Hello\nboard"), {900, 200}, 60),
                                test::arrowItem({100, 800}, {700, 650}, 6), test::rectangleItem(QRectF(1000, 600, 400, 300), 8)},
                               strokes);
    test::BoardExtras extras;
    extras.pointer = WhiteboardPointer{{800, 500}, {{700, 500}, {750, 520}, {800, 500}}, PointerStyle::laser};

    // One default-built cache shared by both threads.
    WhiteboardImageCache cache;
    constexpr int kRounds = 10;
    std::vector<QImage> fromWorker;
    // fromWorker is read only after join, so it needs no lock.
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i)
            fromWorker.push_back(drawnBoard(board, QSize(800, 500), cache, extras));
    });
    std::vector<QImage> fromGui;
    for (int i = 0; i < kRounds; ++i)
        fromGui.push_back(drawnBoard(board, QSize(800, 500), cache, extras));
    worker.join();
    for (int i = 0; i < kRounds; ++i) {
        // Every image, from either thread, must equal the GUI thread's first one.
        EXPECT_EQ(fromWorker[i], fromGui[0]) << i;
        EXPECT_EQ(fromGui[i], fromGui[0]) << i;
    }
}

}  // namespace
}  // namespace rendivo
