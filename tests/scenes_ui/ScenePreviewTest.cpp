// The layout sketch as painted: which layers show, the source label and its
// cutting, the stacking order, and the accessible name.

#include "scenes_ui/ScenePreview.h"

#include "app/RendivoPalette.h"
#include "scenes/SceneListRules.h"
#include "scenes/ScenePreviewLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo {
namespace {

constexpr int kPreviewW = 150, kPreviewH = 90;

RecordingScene previewScene(SceneSource source, bool camera, bool whiteboard,
                            Corner corner = Corner::bottomRight, SceneCameraSize size = SceneCameraSize::medium) {
    RecordingScene scene;
    scene.source = std::move(source);
    scene.camera = {.visible = camera, .corner = corner, .size = size};
    scene.whiteboardVisible = whiteboard;
    return scene;
}

SceneSource windowSource(const QString& application, const QString& hint) {
    return SceneSource::window({.bundleIdentifier = std::nullopt,
                                .applicationName = application,
                                .titleHint = hint,
                                .lastWindowID = std::nullopt});
}

QImage paintedPreview(ScenePreview& preview) {
    preview.resize(kPreviewW, kPreviewH);
    return preview.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The rows the label's one line may occupy, with a pixel of slack for
// anti-aliasing.
std::pair<int, int> labelRows(const ScenePreview& preview) {
    const double centre = scenePreviewLayout(kPreviewW, kPreviewH, preview.scene()).labelCentre.y();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(int(ScenePreview::kLabelPixelSize));
    const double half = QFontMetricsF(font).height() / 2;
    return {int(centre - half) - 1, int(centre + half) + 1};
}

// Pixels that differ from the screen area's colour, away from the rounded
// corners (where the widget's own background shows through).
std::vector<QPoint> inkedPixels(const QImage& image) {
    const QRgb ink = RendivoPalette::previewInk().rgb();
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool nearCorner = (x < 6 || x >= image.width() - 6) && (y < 6 || y >= image.height() - 6);
            if (!nearCorner && image.pixel(x, y) != ink)
                found.emplace_back(x, y);
        }
    return found;
}

struct PreviewLabelCase {
    std::string_view name;
    SceneSource source;
    QString expectedLabel;
};

const PreviewLabelCase kPreviewLabelCases[] = {
    {"RecordingIsScreen", SceneSource::recording(), QStringLiteral("Screen")},
    // The preview knows nothing of what is connected: the saved name shows.
    {"DisplayShowsItsSavedName", SceneSource::display({.displayID = 77, .name = QStringLiteral("Studio")}),
     QStringLiteral("Studio")},
    {"WindowShowsApplicationAndHint", windowSource(QStringLiteral("Editor"), QStringLiteral("Notes")),
     QStringLiteral("Editor — Notes")},
    {"WindowWithoutHintShowsTheApplication", windowSource(QStringLiteral("Editor"), QString()),
     QStringLiteral("Editor")},
};

class ScenePreviewLabelTest : public ::testing::TestWithParam<PreviewLabelCase> {};

// Only the dark area and its label: no whiteboard, no webcam, and the
// label's strokes stay on its one line.
TEST_P(ScenePreviewLabelTest, DarkAreaWithTheSourceLabelOnly) {
    const PreviewLabelCase& c = GetParam();
    ScenePreview preview(previewScene(c.source, false, false));
    const QImage image = paintedPreview(preview);
    EXPECT_EQ(preview.sourceLabel(), c.expectedLabel);
    EXPECT_EQ(preview.shownLabel(), c.expectedLabel);

    const std::vector<QPoint> inked = inkedPixels(image);
    ASSERT_FALSE(inked.empty()) << "the label was not drawn";
    const auto [top, bottom] = labelRows(preview);
    const QRgb paper = RendivoPalette::previewPaper().rgb();
    for (const QPoint& p : inked) {
        ASSERT_GE(p.y(), top) << p.x() << "," << p.y();
        ASSERT_LE(p.y(), bottom) << p.x() << "," << p.y();
        // At 0.6 opacity the label never reaches the full paper colour.
        ASSERT_NE(image.pixel(p), paper);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ScenePreviewLabelTest, ::testing::ValuesIn(kPreviewLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScenePreviewTest, LongLabelIsCutOnOneLine) {
    const QString longName = QStringLiteral("A very long application name that cannot fit")
                             + QStringLiteral(" — and a window title that goes on and on");
    ScenePreview preview(previewScene(windowSource(longName.section(QStringLiteral(" — "), 0, 0),
                                                   longName.section(QStringLiteral(" — "), 1)),
                                      false, false));
    const QImage image = paintedPreview(preview);
    ASSERT_EQ(preview.sourceLabel(), longName);
    const QString shown = preview.shownLabel();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), longName.size());

    const auto [top, bottom] = labelRows(preview);
    int leftmost = kPreviewW, rightmost = -1;
    for (const QPoint& p : inkedPixels(image)) {
        ASSERT_GE(p.y(), top);
        ASSERT_LE(p.y(), bottom);
        leftmost = std::min(leftmost, p.x());
        rightmost = std::max(rightmost, p.x());
    }
    // Within the label's frame, 6 px in from either side.
    EXPECT_GE(leftmost, 6 - 1);
    EXPECT_LE(rightmost, kPreviewW - 6);
}

// Whiteboard over the label, webcam over both.
TEST(ScenePreviewTest, LayersStackBackToFront) {
    const QRgb paper = RendivoPalette::previewPaper().rgb();
    ScenePreview preview(previewScene(SceneSource::recording(), true, true, Corner::topLeft, SceneCameraSize::large));
    const QRgb accent = RendivoPalette::accent(&preview).rgb();
    const QImage image = paintedPreview(preview);

    const auto [top, bottom] = labelRows(preview);
    for (int y = top; y <= bottom; ++y)
        for (int x = 45; x < 125; ++x)  // right of the webcam, inside the panel
            ASSERT_EQ(image.pixel(x, y), paper) << "label shows through the whiteboard at " << x << "," << y;
    // The large top-left circle (centre 23.4, 23.4; diameter 37.8) lies
    // partly over the panel (from 16.5, 9.9) and partly over the dark area.
    EXPECT_EQ(image.pixel(28, 28), accent) << "webcam under the whiteboard";
    EXPECT_EQ(image.pixel(12, 23), accent);
    EXPECT_EQ(image.pixel(75, 60), paper);
    EXPECT_EQ(image.pixel(145, 45), RendivoPalette::previewInk().rgb());

    // Moved to the bottom right at medium size, the top left is panel again.
    preview.setScene(previewScene(SceneSource::recording(), true, true));
    const QImage moved = paintedPreview(preview);
    EXPECT_EQ(moved.pixel(28, 28), paper);
    EXPECT_EQ(moved.pixel(134, 74), accent);
}

TEST(ScenePreviewTest, AccessibleNameIsTheSceneSummary) {
    const RecordingScene starter = sceneTemplates().at(1);
    ASSERT_EQ(starter.name, QStringLiteral("Screen + Camera"));
    ScenePreview preview(starter);
    EXPECT_EQ(preview.accessibleName(), QStringLiteral("Layout preview: Recording source · camera small bottom right"));

    preview.setScene(previewScene(SceneSource::display({.displayID = 1, .name = QStringLiteral("Studio")}), false,
                                  true));
    EXPECT_EQ(preview.accessibleName(), QStringLiteral("Layout preview: Studio · no camera · whiteboard"));
}

}  // namespace
}  // namespace rendivo
