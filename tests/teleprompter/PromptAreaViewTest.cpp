// The prompt area inside a shown card: what it reports to the model and
// when, how its rows and pills look in both looks, the marker and the
// progress capsule.

#include "CardHarness.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStateAnimation.h"
#include "app/RendivoTextStyle.h"
#include "teleprompter/CuePillView.h"
#include "teleprompter/PromptAreaView.h"
#include "teleprompter/PromptContentView.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace rendivo;
using namespace rendivo::test;

namespace {

PromptAreaView* areaOf(const CardHarness& h) { return qobject_cast<PromptAreaView*>(h.card->content()); }

std::vector<CuePillView*> pillsOf(const CardHarness& h) { return areaOf(h)->content()->pills(); }

// Returns the first pill whose accessible name matches, or null when none does; callers check for
// null before using it.
CuePillView* pillLabelled(const CardHarness& h, const QString& accessibleName) {
    for (CuePillView* pill : pillsOf(h))
        if (pill->accessibleName() == accessibleName)
            return pill;
    return nullptr;
}

// Scrolls until the cue of `blockIndex` has been reached.
void reachCue(CardHarness& h, int blockIndex) {
    // scroll takes a delta (AParagraphTallerThanTheView subtracts scrollOffset for this reason),
    // so this puts the block's top one unit past the reading line only from an unscrolled model:
    // with a top of 200 and a reading line of 132 it scrolls by 69. The ASSERT_EQ leaves only this
    // helper, so the test goes on after a miss.
    const QRectF frame = h.model.blockFrames().at(blockIndex);
    h.model.scroll(frame.top() - h.model.readingLine() + 1);
    ASSERT_EQ(h.model.highlightedCueIndex(), blockIndex);
}

TEST(PromptAreaViewSizes, AtFontSizeThirty) {
    CardHarness h(scriptOf(kEveryCueScript));
    PromptContentView* content = areaOf(h)->content();
    // At font size 30 the expected row spacing 16.5 is 0.55 of it, the pill font 19.5 is 0.65 of
    // it, and the presenter speech font 34.5 further down is 1.15 of it.
    EXPECT_DOUBLE_EQ(content->column().rowSpacing, 16.5);
    EXPECT_NEAR(logicalPixelSize(content->speechFont(), *content), 30, 1e-9);
    EXPECT_EQ(content->speechFont().weight(), QFont::Normal);
    for (CuePillView* pill : pillsOf(h))
        EXPECT_NEAR(logicalPixelSize(pill->pillFont(), *pill), 19.5, 1e-9);

    h.model.editScript([](TeleprompterScript& s) { s.presenterView = true; });
    EXPECT_NEAR(logicalPixelSize(content->speechFont(), *content), 34.5, 1e-9);
    EXPECT_EQ(content->speechFont().weight(), QFont::DemiBold);
    // The presenter column is inset 28 on each side, against 22 in the plain look (the 620 - 44
    // width in the report tests).
    EXPECT_DOUBLE_EQ(content->column().sideInset, 28);
}

// A speech block's line breaks are lines of the column, however short the
// lines are; the cue after it moves down with them.
TEST(PromptAreaViewSizes, TheScriptsLineBreaksAreLinesOfTheColumn) {
    CardHarness oneLine(scriptOf(QStringLiteral("Hello there.\n[CAMERA]")));
    // One line's height and the cue's top from a one-line speech block are the yardstick: N lines
    // should make the block N line heights tall and push the cue down by N - 1 of them, within one
    // unit.
    const double lineHeight = oneLine.model.blockFrames().at(0).height();
    const double cueTop = oneLine.model.blockFrames().at(1).top();
    ASSERT_GT(lineHeight, 0);
    struct Case {
        const char* speech;
        int lines;
    };
    // "\r\n" counts as a single break and an empty line still counts as a line, so the last two
    // cases both expect 3 lines.
    for (const Case& c : {Case{"Hello there.\nToday the terminal.", 2}, Case{"Hello there.\r\nToday.\nBye.", 3},
                          Case{"Hello there.\n\nAfter a blank line.", 3}}) {
        CardHarness h(scriptOf(QString::fromLatin1(c.speech) + QStringLiteral("\n[CAMERA]")));
        EXPECT_NEAR(h.model.blockFrames().at(0).height(), c.lines * lineHeight, 1) << c.speech;
        EXPECT_NEAR(h.model.blockFrames().at(1).top(), cueTop + (c.lines - 1) * lineHeight, 1) << c.speech;
    }
}

TEST(PromptAreaViewReports, TheFirstShowReportsTheHeightBeforeAnyFrame) {
    ManualTimeSource time;
    TeleprompterModel model(scriptOf(kEveryCueScript), time);
    std::vector<QString> order;
    // The model is built and connected before any view exists, so the very first reports are
    // recorded in the order they arrive.
    QObject::connect(&model, &TeleprompterModel::viewportHeightChanged, [&] { order.push_back("height"); });
    QObject::connect(&model, &TeleprompterModel::contentHeightChanged, [&] { order.push_back("content"); });
    QObject::connect(&model, &TeleprompterModel::blockFramesChanged, [&] { order.push_back("frame"); });
    TeleprompterView card(model, time, {}, {});
    card.resize(620, 440);
    EXPECT_TRUE(order.empty());  // nothing before the card is shown
    card.show();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), QStringLiteral("height"));
    // One frame report per block: a first show reports every block once, none twice.
    EXPECT_EQ(std::count(order.begin(), order.end(), QStringLiteral("frame")), long(model.blocks().size()));
    EXPECT_DOUBLE_EQ(model.viewportHeight(), 440);
    // Frames in "promptContent": the first row starts one spacing below the marker.
    EXPECT_DOUBLE_EQ(model.blockFrames().at(0).top(), 0.3 * 440 + 16.5);
    EXPECT_EQ(model.blockFrames().at(0).left(), 22);
    EXPECT_EQ(model.blockFrames().at(0).width(), 620 - 44);
}

TEST(PromptAreaViewReports, ScrollingRepaintsButReportsAndLaysOutNothing) {
    // Six copies of the script give enough text to scroll for the whole 1667 ms without reaching
    // the end.
    CardHarness h(scriptOf(kEveryCueScript.repeated(6)));
    QSignalSpy frames(&h.model, &TeleprompterModel::blockFramesChanged);
    QSignalSpy heights(&h.model, &TeleprompterModel::contentHeightChanged);
    QSignalSpy laidOut(areaOf(h)->content(), &PromptContentView::rowsLaidOut);
    h.model.startScrolling();
    h.advanceMs(1667);
    EXPECT_GT(h.model.scrollOffset(), 50);
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(heights.count(), 0);
    EXPECT_EQ(laidOut.count(), 0);
}

// The column moves by whole device pixels: steps of a fraction of a pixel
// move it once they add up to one, and the pills with it.
TEST(PromptAreaViewReports, FractionsOfAPixelAddUpToAMove) {
    CardHarness h(scriptOf(kEveryCueScript));
    PromptContentView* content = areaOf(h)->content();
    // One device pixel in logical units: 0.5 on a display with a device pixel ratio of 2.
    const qreal pixel = 1 / content->devicePixelRatioF();
    // The first pill belongs to block 1, the [CAMERA] cue, whose frame is used below; the ASSERT
    // confirms that block is a cue.
    CuePillView* pill = pillsOf(h).front();
    const QRectF frame = h.model.blockFrames().at(1);
    ASSERT_TRUE(h.model.blocks()[1].scriptCue().has_value());
    const QRect start = pill->geometry();
    // Expected pill geometry at a given offset: the cue's row moved up by the offset, aligned to
    // whole pixels, then grown by kOverhang on every side.
    const auto placeAt = [&](double offset) {
        const QRect row = frame.translated(0, -offset).toAlignedRect();
        return row.adjusted(-CuePillView::kOverhang, -CuePillView::kOverhang, CuePillView::kOverhang,
                            CuePillView::kOverhang);
    };
    EXPECT_EQ(start, placeAt(0));
    // 0.3 of a pixel rounds to the current place, 0.6 to the next pixel, twelve steps of 0.3 (3.6)
    // to four pixels, and scrolling back by 3.6 returns exactly to the start.
    h.model.scroll(0.3 * pixel);
    EXPECT_EQ(pill->geometry(), start);
    h.model.scroll(0.3 * pixel);  // 0.6: nearer the next pixel
    EXPECT_EQ(pill->geometry(), placeAt(pixel));
    for (int step = 0; step < 10; ++step)
        h.model.scroll(0.3 * pixel);  // 3.6
    EXPECT_EQ(pill->geometry(), placeAt(4 * pixel));
    h.model.scroll(-3.6 * pixel);
    EXPECT_EQ(pill->geometry(), start);
}

TEST(PromptAreaViewReports, ResizingReportsTheNewHeightAndFrames) {
    CardHarness h(scriptOf(kEveryCueScript));
    const QRectF before = h.model.blockFrames().at(0);
    QSignalSpy laidOut(areaOf(h)->content(), &PromptContentView::rowsLaidOut);
    // Width 300 and height 600 give a first frame top of 0.3 × 600 + 16.5 = 196.5, a width of 256,
    // the reading line at 180 and exactly one new layout.
    h.card->resize(300, 600);
    EXPECT_DOUBLE_EQ(h.model.viewportHeight(), 600);
    const QRectF after = h.model.blockFrames().at(0);
    EXPECT_DOUBLE_EQ(after.top(), 0.3 * 600 + 16.5);
    EXPECT_DOUBLE_EQ(after.width(), 300 - 44);
    EXPECT_GT(after.height(), before.height());  // narrower: the text wraps more
    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_DOUBLE_EQ(areaOf(h)->readingLineRect().top(), 180);
}

TEST(PromptAreaViewReports, ATextChangeLaysOutAgainAndABuiltAgainAreaReportsAfresh) {
    CardHarness h(scriptOf(kEveryCueScript));
    QSignalSpy frames(&h.model, &TeleprompterModel::blockFramesChanged);
    // The new text has two blocks, "Short." and [ZOOM], so two frame reports and a single pill are
    // expected.
    h.model.editScript([](TeleprompterScript& s) { s.text = QStringLiteral("Short.\n[ZOOM]"); });
    EXPECT_EQ(frames.count(), 2);
    ASSERT_EQ(pillsOf(h).size(), 1u);

    // Turning editing on and off rebuilds the area; the spy is cleared between the two calls so
    // only the rebuilt area's reports are counted.
    h.model.setIsEditing(true);
    frames.clear();
    h.model.setIsEditing(false);
    // The new area reports every frame again, even where nothing moved.
    EXPECT_EQ(frames.count(), 2);
}

TEST(PromptAreaViewProgress, TheCapsuleFollowsTheProgress) {
    {
        CardHarness empty(scriptOf(QString()));
        // An empty script still has a content height of one row spacing (16.5), and no capsule is
        // drawn.
        EXPECT_DOUBLE_EQ(empty.model.contentHeight(), 16.5);
        EXPECT_TRUE(areaOf(empty)->progressRect().isEmpty());
    }
    CardHarness h(scriptOf(kEveryCueScript.repeated(6)));
    h.model.scroll(h.model.endLimit());
    ASSERT_DOUBLE_EQ(h.model.progress(), 1.0);
    // At full progress the capsule is 2 high and 6 above the bottom edge (440 - 6 - 2 = 432),
    // inset 10 on each side, so 600 wide.
    EXPECT_EQ(areaOf(h)->progressRect(), QRectF(10, 440 - 6 - 2, 620 - 20, 2));

    TeleprompterScript stored = scriptOf(kEveryCueScript);
    // A stored negative offset is restored as a progress below zero, which must draw no capsule at
    // all.
    stored.lastScrollOffset = -40;
    CardHarness negative(stored);
    ASSERT_LT(negative.model.progress(), 0);
    EXPECT_TRUE(areaOf(negative)->progressRect().isEmpty());
}

struct PillCase {
    // The test name suffix; the generator at INSTANTIATE_TEST_SUITE_P uses it, so it must be
    // unique and contain only letters, digits and underscores.
    const char* name;
    QString accessibleName;
    QString symbol;
    bool boltWhenTriggering;
};

// One entry per cue kind in kEveryCueScript, matched by accessible name; [APPLAUSE] is the kind
// with no pill of its own and falls under "Other" with the flag symbol.
const PillCase kPillCases[] = {
    {"Camera", "Cue: Camera", "web.camera", false},
    {"Show", "Cue: Show Chart", "rectangle.on.rectangle", false},
    {"Whiteboard", "Cue: Whiteboard", "pencil.and.outline", true},
    {"Chapter", "Cue: Chapter: Results", "bookmark", true},
    {"Zoom", "Cue: Zoom", "plus.magnifyingglass", true},
    {"Pause", "Cue: Pause", "pause.circle", false},
    {"BackToCamera", "Cue: Back To Camera", "web.camera", false},
    {"Other", "Cue: Applause", "flag", false},
};

class PromptAreaViewPill : public ::testing::TestWithParam<PillCase> {};

TEST_P(PromptAreaViewPill, ShowsItsSymbolAndABoltOnlyForTriggeringCues) {
    const PillCase& c = GetParam();
    CardHarness h(scriptOf(kEveryCueScript));
    CuePillView* pill = pillLabelled(h, c.accessibleName);
    ASSERT_NE(pill, nullptr) << "no pill named " << c.accessibleName.toStdString();
    EXPECT_EQ(pill->look().symbol, c.symbol);
    // No pill shows a bolt until autoTriggerCues is turned on; after that only the kinds marked
    // true in the table do.
    EXPECT_FALSE(pill->look().bolt);
    h.model.editScript([](TeleprompterScript& s) { s.autoTriggerCues = true; });
    EXPECT_EQ(pill->look().bolt, c.boltWhenTriggering);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PromptAreaViewPill, ::testing::ValuesIn(kPillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PromptAreaViewLooks, ThePresenterViewAndTheHighlight) {
    CardHarness h(scriptOf(kEveryCueScript));
    PromptAreaView* area = areaOf(h);
    const QColor accent = RendivoPalette::accent(area);
    CuePillView* zoom = pillLabelled(h, QStringLiteral("Cue: Zoom"));
    CuePillView* camera = pillLabelled(h, QStringLiteral("Cue: Camera"));
    EXPECT_EQ(camera->look().fill, RendivoPalette::withOpacity(accent, 0.15));
    EXPECT_EQ(camera->look().content, accent);
    EXPECT_DOUBLE_EQ(area->readingLineOpacity(), 0.22);
    // The last block is the closing speech, which is away from the reading line and so dimmed to
    // 0.55 (0.4 in the presenter look).
    const int lastSpeech = int(h.model.blocks().size()) - 1;
    EXPECT_DOUBLE_EQ(*area->content()->speechOpacity(lastSpeech), 0.55);

    h.model.editScript([](TeleprompterScript& s) { s.presenterView = true; });
    EXPECT_EQ(camera->look().fill, RendivoPalette::withOpacity(accent, 0.7));
    EXPECT_EQ(camera->look().content, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(area->readingLineOpacity(), 0.35);
    EXPECT_DOUBLE_EQ(*area->content()->speechOpacity(lastSpeech), 0.4);
    // The pill's row spans the inner width, where it is centred.
    EXPECT_EQ(camera->geometry().width(), 620 - 56 + 2 * CuePillView::kOverhang);

    for (bool presenter : {true, false}) {
        h.model.editScript([presenter](TeleprompterScript& s) { s.presenterView = presenter; });
        // Blocks of kEveryCueScript alternate as 0 speech, 1 camera, 2 speech, 3 show, 4
        // whiteboard, 5 chapter, 6 zoom; the ASSERT guards that count.
        const int zoomBlock = 6;
        ASSERT_EQ(h.model.blocks()[zoomBlock].scriptCue()->kind, ScriptCue::Kind::zoom);
        h.model.reset();
        reachCue(h, zoomBlock);
        // A highlighted pill takes a yellow fill at 0.9 opacity with black content in both looks.
        EXPECT_EQ(zoom->look().fill, RendivoPalette::withOpacity(QColor(255, 204, 0), 0.9));
        EXPECT_EQ(zoom->look().content, QColor(Qt::black));
        // Lets queued work start before the wait, so that the spring's 0.3 s is measured from
        // here.
        h.advanceMs(0);
        QTest::qWait(350);  // the spring settles within 0.3 s, without overshoot
        EXPECT_DOUBLE_EQ(zoom->look().scale, 1.05);
        EXPECT_DOUBLE_EQ(camera->look().scale, 1.0);
    }
}

// A paragraph taller than the view is drawn line by line where it shows:
// wherever it is scrolled to, its lines fill the view from top to bottom.
TEST(PromptAreaViewLooks, AParagraphTallerThanTheViewShowsWhereverItIsScrolledTo) {
    CardHarness h(scriptOf(QStringLiteral("steady words ").repeated(300)));
    PromptContentView* content = areaOf(h)->content();
    const double height = content->height();
    const QRectF paragraph = h.model.blockFrames().at(0);
    // Three hundred repetitions make one paragraph more than three views tall, so no single draw
    // of its whole text could fill the view.
    ASSERT_GT(paragraph.height(), 3 * height);
    // Whether any pixel of the rows [top, bottom) of the view differs
    // plainly from the background left of the column.
    const auto inked = [](const QImage& image, int top, int bottom) {
        const qreal dpr = image.devicePixelRatio();
        for (int y = int(top * dpr); y < int(bottom * dpr); ++y) {
            const QColor background = image.pixelColor(1, y);
            for (int x = 0; x < image.width(); ++x)
                if (std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > 60)
                    return true;
        }
        return false;
    };
    // Two places: the paragraph's middle and its last view height. The delta subtracts the current
    // offset so that the view's centre lands on that point, and ink is expected in both the top
    // and the bottom quarter.
    for (const double middle : {paragraph.center().y(), paragraph.bottom() - height / 2}) {
        h.model.scroll(middle - height / 2 - h.model.scrollOffset());
        const QImage view = content->grab().toImage();
        const int quarter = int(height / 4);
        EXPECT_TRUE(inked(view, 0, quarter)) << middle;
        EXPECT_TRUE(inked(view, 3 * quarter, int(height))) << middle;
    }
}

TEST(PromptAreaViewLooks, GrabsOfBothLooks) {
    CardHarness h(scriptOf(kEveryCueScript));
    // From the fresh offset of zero this puts the zoom cue one unit past the reading line, which
    // highlights it; the wait lets its spring settle before the grab.
    h.model.scroll(h.model.blockFrames().at(6).top() - h.model.readingLine() + 1);  // the zoom cue fires
    QTest::qWait(350);
    const QImage plain = h.card->grab().toImage();
    h.model.editScript([](TeleprompterScript& s) {
        s.presenterView = true;
        s.autoTriggerCues = true;
    });
    QTest::qWait(350);
    const QImage presenter = h.card->grab().toImage();
    // The card's fill, left of the column, away from the marker.
    const QPoint spot(8, h.card->height() / 2 + 30);
    const qreal dpr = plain.devicePixelRatio();
    EXPECT_LT(presenter.pixelColor(spot * dpr).lightness(), 20);
    EXPECT_EQ(presenter.pixelColor(spot * dpr).alphaF() > 0.9, true);
    EXPECT_NE(plain.pixelColor(spot * dpr), presenter.pixelColor(spot * dpr));
    // The corners lie outside the rounded card.
    EXPECT_EQ(presenter.pixelColor(0, 0).alpha(), 0);

    // Setting RENDIVO_TEST_GRAB_DIR also keeps both grabs as images for inspection; without it
    // nothing is written.
    const QString folder = qEnvironmentVariable("RENDIVO_TEST_GRAB_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        plain.save(folder + QStringLiteral("/prompter-card.png"));
        presenter.save(folder + QStringLiteral("/prompter-card-presenter.png"));
    }
}

// The column keeps its drawn text between moves; whatever happened since,
// the card it paints is the one drawing everything afresh paints, pixel for
// pixel. Each case runs its steps on a card that keeps its text and on one
// that draws afresh at every paint, and compares both after every step.
struct KeptTextCase {
    const char* name;
    std::vector<std::function<void(CardHarness&)>> steps;
};

// The same step, copied `times` times.
std::vector<std::function<void(CardHarness&)>> repeated(int times, const std::function<void(CardHarness&)>& step) {
    return std::vector<std::function<void(CardHarness&)>>(std::size_t(times), step);
}

// Concatenates the step lists in the order given.
std::vector<std::function<void(CardHarness&)>> joined(
    std::initializer_list<std::vector<std::function<void(CardHarness&)>>> parts) {
    std::vector<std::function<void(CardHarness&)>> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Step factories: kScroll scrolls by a delta, and kEdit applies a script change through
// editScript.
const auto kScroll = [](double by) { return [by](CardHarness& h) { h.model.scroll(by); }; };
const auto kEdit = [](std::function<void(TeleprompterScript&)> change) {
    return [change](CardHarness& h) { h.model.editScript(change); };
};

const KeptTextCase kKeptTextCases[] = {
    {"PixelByPixelDownThenUp", joined({repeated(16, kScroll(1)), repeated(10, kScroll(-1))})},
    {"StepsAcrossBandsAndFractions", joined({repeated(8, kScroll(57)), repeated(4, kScroll(0.4)),
                                             repeated(4, kScroll(-83))})},
    {"JumpsFarAndBack", {kScroll(2400), kScroll(1), kScroll(-2300), kScroll(3)}},
    {"TheReadingLineEntersTheNextParagraph",
     {[](CardHarness& h) { h.model.scroll(h.model.blockFrames().at(12).top() - h.model.readingLine() + 2); },
      kScroll(1), kScroll(1)}},
    {"TheTextIsEdited",
     {kScroll(150),
      kEdit([](TeleprompterScript& s) { s.text.replace(QStringLiteral("numbers"), QStringLiteral("figures!")); }),
      kScroll(1),
      kEdit([](TeleprompterScript& s) { s.text.prepend(QStringLiteral("A new first line.\n")); }), kScroll(-1)}},
    {"TheCardIsResized",
     {kScroll(140), [](CardHarness& h) { h.card->resize(480, 380); }, kScroll(2),
      [](CardHarness& h) { h.card->resize(700, 520); }, kScroll(-1)}},
    {"TheFontSizeAndTheLookChange",
     {kScroll(120), kEdit([](TeleprompterScript& s) { s.fontSize = 42; }), kScroll(1),
      kEdit([](TeleprompterScript& s) { s.presenterView = true; }), kScroll(1),
      kEdit([](TeleprompterScript& s) { s.presenterView = false; }), kScroll(-1)}},
    {"TheColoursChange",
     {kScroll(90),
      [](CardHarness& h) {
          QPalette dark = h.card->palette();
          dark.setColor(QPalette::Window, Qt::black);
          dark.setColor(QPalette::WindowText, Qt::white);
          h.card->setPalette(dark);
      },
      kScroll(1)}},
};

class PromptAreaViewKeptText : public ::testing::TestWithParam<KeptTextCase> {};

// Waits for the rows' fades to end.
bool settled(CardHarness& h) {
    PromptContentView* content = areaOf(h)->content();
    const qreal dimmed = h.model.script().presenterView ? 0.4 : 0.55;
    return QTest::qWaitFor(
        [&] {
            for (int block = 0; block < int(h.model.blocks().size()); ++block) {
                const std::optional<qreal> opacity = content->speechOpacity(block);
                if (opacity && *opacity != (h.model.isAtReadingLine(block) ? 1.0 : dimmed))
                    return false;
            }
            return true;
        },
        5000);
}

// Whether nothing in the card moves by itself any more: every pill rests at
// the scale of its highlight, and its controls' state blends and its fades
// have reached their targets.
bool atRest(const CardHarness& h) {
    // A pill counts as highlighted when its cue equals the highlighted block's cue; that pill must
    // rest at kHighlightScale and every other pill at 1.0.
    const std::optional<int> highlighted = h.model.highlightedCueIndex();
    for (const CuePillView* pill : pillsOf(h)) {
        const bool on = highlighted && h.model.blocks().at(*highlighted).scriptCue() == pill->cue();
        if (pill->look().scale != (on ? CuePillView::kHighlightScale : 1.0))
            return false;
    }
    // Any running Qt animation in the card, or any state blend whose progress is not yet 0 or 1 to
    // match its target, means the card is still moving.
    for (const QObject* object : h.card->findChildren<QObject*>()) {
        if (const auto* animation = qobject_cast<const QAbstractAnimation*>(object);
            animation && animation->state() == QAbstractAnimation::Running)
            return false;
        if (const auto* blend = dynamic_cast<const RendivoStateAnimation*>(object);
            blend && blend->progress() != (blend->target() ? 1.0 : 0.0))
            return false;
    }
    return true;
}

TEST_P(PromptAreaViewKeptText, PaintsWhatDrawingAfreshPaints) {
    const QString text = QStringLiteral(
        "The numbers show a steady rise over the quarter, and our team explains why it matters today. ");
    QString script;
    // Paragraphs are 3, 4, 5, 6, 3, … sentences long (3 + paragraph % 4), each followed by a
    // [CAMERA] cue, with six sentences at the end: 25 blocks.
    for (int paragraph = 0; paragraph < 12; ++paragraph)
        script += text.repeated(3 + paragraph % 4) + QStringLiteral("\n[CAMERA]\n");
    script += text.repeated(6);
    // Grabs paint the card into an image of their own, the window into its
    // backing store: the text kept by either must hold for its next paint.
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "the window" : "grabs");
        CardHarness kept(scriptOf(script));
        CardHarness afresh(scriptOf(script));
        areaOf(afresh)->content()->setKeepsDrawnText(false);
        const auto painted = [window](CardHarness& h) {
            // The bar's controls are drawn in the colours of an active window.
            QApplication::setActiveWindow(h.card.get());
            QCoreApplication::processEvents();
            if (!window)
                return h.card->grab().toImage();
            h.card->repaint();
            return h.card->screen()->grabWindow(h.card->winId()).toImage();
        };
        // ASSERTs here leave only this lambda; the HasFailure check after each step ends the test.
        const auto compare = [&](int step) {
            ASSERT_TRUE(settled(kept));
            ASSERT_TRUE(settled(afresh));
            ASSERT_EQ(kept.model.scrollOffset(), afresh.model.scrollOffset());
            // The pills' own springs settle too, and the controls' blends.
            ASSERT_TRUE(QTest::qWaitFor([&] { return atRest(kept) && atRest(afresh); }, 5000));
            // Anything else that still moved would show as a change between
            // two paints: each card is painted until it stays the same; both
            // cards share the waits.
            QImage keptImage = painted(kept);
            QImage afreshImage = painted(afresh);
            bool keptStill = false;
            bool afreshStill = false;
            // Each card is repainted every 30 ms until two paints in a row are equal, for up to 50
            // tries (about 1.5 s); a card that is already still is skipped while the other catches
            // up.
            for (int tries = 0; tries < 50 && !(keptStill && afreshStill); ++tries) {
                QTest::qWait(30);
                // The tuples hold pointers, so writing through them updates keptImage, keptStill
                // and their counterparts outside the loop.
                for (auto [h, image, still] : {std::tuple(&kept, &keptImage, &keptStill),
                                               std::tuple(&afresh, &afreshImage, &afreshStill)}) {
                    if (*still)
                        continue;
                    QImage again = painted(*h);
                    *still = again == *image;
                    *image = std::move(again);
                }
            }
            ASSERT_FALSE(keptImage.isNull());
            EXPECT_TRUE(keptImage == afreshImage) << "after step " << step;
        };
        // Step 0 compares the first paint before any step runs.
        compare(0);
        int index = 0;
        for (const auto& step : GetParam().steps) {
            // Both cards get each step in the same order, so their scroll offsets stay equal,
            // which compare asserts.
            step(kept);
            step(afresh);
            compare(++index);
            if (HasFailure())
                return;
        }
    }
}

// Each case is named after its `name` field, as with the pill cases above.
INSTANTIATE_TEST_SUITE_P(Cases, PromptAreaViewKeptText, ::testing::ValuesIn(kKeptTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
