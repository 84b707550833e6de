/*
 * Runs WhiteboardInteractionView as a shown widget at half scale and drives it with real mouse,
 * key, focus and drop events. The fixture puts an asset library in a temporary directory and
 * builds the view on the fixture's model. It makes the view the active window, so that focus and
 * keys reach it. Tests cover the canvas drag and double click, and the cursor for each tool. They
 * also cover the decoration's child controls, found by object name, and keyboard travel through
 * items and handles. Text editing runs through the overlay's field. Image drops are decoded off
 * the main thread and imported into the library.
 */
#include "whiteboard/WhiteboardInteractionView.h"

#include "WhiteboardModelFixture.h"
#include "WhiteboardTestDrops.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "storage/AssetLibrary.h"
#include "support/TempDir.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardItemGeometry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace rendivo {
namespace {

// The default canvas (1600 × 1000) at half size.
constexpr double kViewScale = 0.5;

class WhiteboardInteractionViewTest : public test::WhiteboardModelFixture {
protected:
    // The library is loaded from its directory before the view is built on it.
    WhiteboardInteractionViewTest() : library(dir.filePath(QStringLiteral("Library/Assets"))) {
        library.reload();
        view = std::make_unique<WhiteboardInteractionView>(model, library, kViewScale);
        // 800 × 500 shows the whole 1600 × 1000 canvas at scale 0.5.
        view->resize(800, 500);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Without an active window the keyboard and focus tests would reach no widget.
        QApplication::setActiveWindow(view.get());
    }
    ~WhiteboardInteractionViewTest() override {
        // The view goes first, then pending decodes are awaited and queued events delivered, so no
        // drop work outlives the library it writes into.
        view.reset();
        // Drops still decoding finish before the library goes.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // toPoint rounds the halved point to whole view pixels, e.g. canvas (150, 150) gives (75, 75).
    static QPoint at(QPointF canvasPoint) { return (canvasPoint * kViewScale).toPoint(); }
    QWidget* control(const char* name) const { return view->findChild<QWidget*>(QLatin1String(name)); }
    static QPoint centreOf(const QWidget* widget) { return widget->rect().center(); }
    qsizetype undoDepth() const { return model.undoStack().size(); }
    QRectF frameOf(const QUuid& id) const { return itemFrame(itemWithID(id)); }
    QPlainTextEdit* field() const {
        // Null whenever no text is being edited, since the overlay exists only while editing.
        return view->textEditingOverlay() ? view->textEditingOverlay()->field() : nullptr;
    }

    QString picture(const QString& name, QSize size, QImage::Format format = QImage::Format_RGB32) const {
        return test::writeBlankPicture(dir.filePath(name), size, format);
    }

    // What a double click delivers to a widget: a press and a release, then
    // the second press as a double-click event, and its release.
    void doubleClick(QPoint point, const std::function<void()>& afterFirstClick = {},
                     const std::function<void()>& beforeSecondRelease = {}) {
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, point);
        if (afterFirstClick)
            afterFirstClick();
        // QTest does not send this event type, so it is built and sent by hand at the same point.
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(point), view->mapToGlobal(QPointF(point)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &second);
        if (beforeSecondRelease)
            beforeSecondRelease();
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, point);
    }

    test::TempDir dir;
    AssetLibrary library;
    std::unique_ptr<WhiteboardInteractionView> view;
};

// ---- the canvas drag ----

TEST_F(WhiteboardInteractionViewTest, PressMoveAndReleaseDriveTheToolsGesture) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 200));
    model.setSelectedItemID(std::nullopt);
    // Press at view (75, 75) and release at (125, 105): 50 by 30 view points, which is 100 by 60
    // on the canvas.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at({150, 150}));
    QTest::mouseMove(view.get(), at({250, 210}));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at({250, 210}));
    EXPECT_EQ(model.selectedItemID(), rectangle);
    // The 100 by 60 canvas translation moves the frame from (100, 100) to (200, 160).
    EXPECT_EQ(frameOf(rectangle), QRectF(200, 160, 200, 200));

    // A pen press already draws where the button went down.
    model.setTool(WhiteboardTool::pen);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at({600, 600}));
    // The stroke already exists on the press, before any move or release.
    ASSERT_TRUE(model.activeStroke());
    EXPECT_EQ(model.activeStroke()->points, (QList<QPointF>{{600, 600}}));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at({600, 600}));
    EXPECT_EQ(model.document().strokes.size(), 1);
}

TEST_F(WhiteboardInteractionViewTest, DoubleClickIsTwoClicksThenTheDoubleClickAfterTheSecondRelease) {
    const QUuid text = placeText({100, 100}, QStringLiteral("Hello"));
    model.setSelectedItemID(std::nullopt);
    const QPoint point = at({110, 110});

    // Between the two clicks the selection is cleared: the second press
    // selects again, as a press of its own.
    doubleClick(point, [&] {
        EXPECT_EQ(model.selectedItemID(), text);
        model.setSelectedItemID(std::nullopt);
    }, [&] { EXPECT_EQ(model.editingTextID(), std::nullopt); });
    EXPECT_EQ(model.selectedItemID(), text);
    EXPECT_EQ(model.editingTextID(), text);
    ASSERT_NE(field(), nullptr);
    // The field opens holding the text's current contents.
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("Hello"));
}

TEST_F(WhiteboardInteractionViewTest, DoubleClickOnAnImageOnlySelectsIt) {
    const QUuid image = placeImage({400, 300});
    model.setSelectedItemID(std::nullopt);
    doubleClick(at(frameOf(image).center()));
    EXPECT_EQ(model.selectedItemID(), image);
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    // No overlay is built for an image.
    EXPECT_EQ(view->textEditingOverlay(), nullptr);
}

TEST_F(WhiteboardInteractionViewTest, CursorIsTheArrowToSelectAndTheCrosshairToDraw) {
    model.setTool(WhiteboardTool::select);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    for (WhiteboardTool tool : {WhiteboardTool::pen, WhiteboardTool::eraser, WhiteboardTool::text,
                                WhiteboardTool::arrow, WhiteboardTool::rectangle}) {
        model.setTool(tool);
        EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    }
    // The resize handle keeps the crosshair, even though the select tool is active here.
    EXPECT_EQ(control("resizeHandle")->cursor().shape(), Qt::CrossCursor);
}

// ---- the decoration ----

TEST_F(WhiteboardInteractionViewTest, ResizeHandleDragWidensByTwiceItsPointsAtHalfScaleAsOneUndoStep) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 100));
    QWidget* handle = control("resizeHandle");
    ASSERT_TRUE(handle->isVisible());
    // The handle is centred on the frame's bottom-right, canvas (300, 200), which is view (150,
    // 100).
    EXPECT_EQ(QRectF(handle->geometry()).center(), QPointF(at({300, 200})));

    // A press and release without moving is no drag, and starts no canvas drag either.
    QTest::mouseClick(handle, Qt::LeftButton, {}, centreOf(handle));
    // The depth is taken after the click, which must have left the frame as it was.
    const qsizetype depth = undoDepth();
    EXPECT_EQ(frameOf(rectangle), QRectF(100, 100, 200, 100));

    QTest::mousePress(handle, Qt::LeftButton, {}, centreOf(handle));
    QTest::mouseMove(handle, centreOf(handle) + QPoint(20, 0));
    // After the first move the item widened by 40 canvas units and the handle moved 20 view points
    // with it, so the same local offset is another 20 points of travel. 40 points in all at scale
    // 0.5 add 80 to the width.
    QTest::mouseMove(handle, centreOf(handle) + QPoint(20, 0));  // the handle followed the item
    // Released at the handle's own centre, which by now sits under the pointer.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, centreOf(handle));
    EXPECT_EQ(frameOf(rectangle), QRectF(100, 100, 280, 100));
    EXPECT_EQ(undoDepth(), depth + 1);
    EXPECT_EQ(model.selectedItemID(), rectangle);
    EXPECT_EQ(view->layer().resizeStart(), std::nullopt);
}

TEST_F(WhiteboardInteractionViewTest, EndpointHandleDragPutsTheEndUnderThePointerAsOneUndoStep) {
    const QUuid arrow = placeArrow({100, 100}, {300, 100});
    const qsizetype depth = undoDepth();
    QWidget* handle = control("endHandle");
    ASSERT_TRUE(handle->isVisible());
    EXPECT_TRUE(control("startHandle")->isVisible());
    // An arrow shows its endpoint handles and no resize handle.
    EXPECT_FALSE(control("resizeHandle")->isVisible());

    const QPoint target = at({360, 240});
    QTest::mousePress(handle, Qt::LeftButton, {}, centreOf(handle));
    // The target is given in view coordinates and mapped into the handle's, because QTest
    // positions are local to the widget they are sent to.
    QTest::mouseMove(handle, handle->mapFrom(view.get(), target));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(view.get(), target));
    // The end lands at the canvas point under the pointer, view (180, 120) at half scale.
    EXPECT_EQ(itemWithID(arrow).arrow()->end, QPointF(360, 240));
    EXPECT_EQ(itemWithID(arrow).arrow()->start, QPointF(100, 100));
    EXPECT_EQ(undoDepth(), depth + 1);
}

TEST_F(WhiteboardInteractionViewTest, RemoveButtonDeletesTheItemAsOneUndoStep) {
    placeRectangle(QRectF(100, 100, 200, 100));
    auto* remove = view->findChild<QAbstractButton*>(QStringLiteral("removeItem"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isVisible());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove"));
    // View (150, 50) plus (14, -14) puts the button's centre at (164, 36).
    EXPECT_EQ(QRectF(remove->geometry()).center(), QPointF(at({300, 100}) + QPoint(14, -14)));
    const qsizetype depth = undoDepth();

    QTest::mouseClick(remove, Qt::LeftButton, {}, centreOf(remove));
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_EQ(undoDepth(), depth + 1);
    // With the item gone the button hides.
    EXPECT_FALSE(remove->isVisible());
}

TEST_F(WhiteboardInteractionViewTest, AnotherToolHidesTheDecorationAndKeepsTheSelection) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 100));
    model.setTool(WhiteboardTool::pen);
    // Each of the four controls must be hidden; the name is printed on failure.
    for (const char* name : {"resizeHandle", "removeItem", "startHandle", "endHandle"})
        EXPECT_FALSE(control(name)->isVisible()) << name;
    EXPECT_EQ(model.selectedItemID(), rectangle);
}

TEST_F(WhiteboardInteractionViewTest, OutlineIsDashedSixOnFourOffInTheAccent) {
    placeRectangle(QRectF(200, 200, 400, 200));
    // A grab of the view as shown, checked pixel by pixel against the palette's accent colour.
    const QImage shot = view->grab().toImage();
    const QColor accent = RendivoPalette::accent(view.get());
    const auto isAccent = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        // A pixel counts as accent when its red, green and blue together differ from the accent by
        // less than 60.
        return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                 + std::abs(c.blue() - accent.blue())
             < 60;
    };
    // Along the top edge from its left end: on, off, on.
    const QPoint corner = at({200, 200});
    // Offsets 2 to 5 and 12 to 15 lie inside the first two dashes, with a period of 10: on 0 to 6,
    // off 6 to 10. The checks keep clear of the dash ends.
    for (int x : {2, 3, 4, 5, 12, 13, 14, 15})
        EXPECT_TRUE(isAccent(corner.x() + x, corner.y())) << x;
    // Offsets 8, 9, 18 and 19 lie inside the gaps.
    for (int x : {8, 9, 18, 19})
        EXPECT_FALSE(isAccent(corner.x() + x, corner.y())) << x;
    // Inside the edge: nothing outside it.
    EXPECT_FALSE(isAccent(corner.x() + 3, corner.y() - 1));
}

// ---- the keyboard ----

// Every item and handle is in reach of the keyboard: Tab selects the items in
// drawing order, each followed by its handles and its remove button, then
// leaves the board; the arrow keys move what has the focus by a point (ten
// with Shift), one undo step per key press however long it is held.
TEST_F(WhiteboardInteractionViewTest, TabSelectsTheItemsAndTheirHandlesWhichTheArrowKeysMove) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 100));
    const QUuid arrow = placeArrow({400, 400}, {600, 500});
    model.setSelectedItemID(std::nullopt);
    model.setTool(WhiteboardTool::pen);
    // The shared view is dropped; this test builds its own between two buttons, so that Tab has
    // somewhere to come from and go to.
    view.reset();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    // Owned by the window, so it goes when the window goes.
    auto* canvas = new WhiteboardInteractionView(model, library, kViewScale, &window);
    canvas->setFixedSize(800, 500);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    row->addWidget(before);
    row->addWidget(canvas);
    row->addWidget(after);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    before->setFocus(Qt::OtherFocusReason);
    // Sends a key press straight to whatever holds the focus at that moment; autoRepeat marks a
    // key held down.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto named = [canvas](const char* name) { return canvas->findChild<QWidget*>(QLatin1String(name)); };

    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), canvas);
    // The first Tab only gives the board the focus and selects nothing.
    EXPECT_EQ(model.selectedItemID(), std::nullopt);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), canvas);
    // The second Tab selects the first item in drawing order and switches the pen to select.
    EXPECT_EQ(model.selectedItemID(), rectangle);
    EXPECT_EQ(model.tool(), WhiteboardTool::select);

    const qsizetype undoBefore = undoDepth();
    press(Qt::Key_Right);
    press(Qt::Key_Down, Qt::ShiftModifier);
    // One view point is two canvas units at half scale: Right gives x = 102 and Shift+Down, ten
    // points, gives y = 120.
    EXPECT_EQ(frameOf(rectangle), QRectF(102, 120, 200, 100));
    // Each key press is its own undo step.
    EXPECT_EQ(undoDepth(), undoBefore + 2);

    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), named("resizeHandle"));
    press(Qt::Key_Right);
    press(Qt::Key_Right, {}, true);  // held down
    // Each Right widens by two units, 200 to 204, while the repeat joins the first press's undo
    // step.
    EXPECT_EQ(frameOf(rectangle), QRectF(102, 120, 204, 100));
    EXPECT_EQ(undoDepth(), undoBefore + 3);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), named("removeItem"));

    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), canvas);
    // After the rectangle's remove button, Tab selects the next item, the arrow.
    EXPECT_EQ(model.selectedItemID(), arrow);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), named("startHandle"));
    press(Qt::Key_Up);
    // Up moves the start by one view point, two canvas units: 400 to 398.
    EXPECT_EQ(itemWithID(arrow).arrow()->start, QPointF(400, 398));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), named("endHandle"));
    press(Qt::Key_Left, Qt::ShiftModifier);
    // Shift+Left moves the end by ten view points, 20 canvas units: 600 to 580.
    EXPECT_EQ(itemWithID(arrow).arrow()->end, QPointF(580, 500));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), named("removeItem"));
    press(Qt::Key_Tab);
    // After the last item's remove button, Tab leaves the board and keeps the selection.
    EXPECT_EQ(focused(), after);
    EXPECT_EQ(model.selectedItemID(), arrow);

    // Back again: from the end handle to the board, then the item before.
    named("endHandle")->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), named("startHandle"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), canvas);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(model.selectedItemID(), rectangle);
    // From the board Shift+Tab reaches the previous item, selecting it and landing on its remove
    // button.
    EXPECT_EQ(focused(), named("removeItem"));

    // Removing the item keeps the keyboard on the board.
    press(Qt::Key_Space);
    // The release completes the button's click, which removes the item.
    QTest::keyRelease(focused(), Qt::Key_Space);
    EXPECT_FALSE(firstItem(rectangle, model.document().items).has_value());
    // The focus goes back to the board instead of being lost with the hidden button.
    EXPECT_EQ(focused(), canvas);
}

// ---- the text field ----

TEST_F(WhiteboardInteractionViewTest, TextToolClickOpensAnEmptyFocusedFieldAndReturnRemovesTheText) {
    model.setTool(WhiteboardTool::text);
    // View (150, 200) is canvas (300, 400), where the new text is placed.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at({300, 400}));
    ASSERT_EQ(model.document().items.size(), 1);
    ASSERT_NE(field(), nullptr);
    TextEditingOverlay* overlay = view->textEditingOverlay();
    EXPECT_EQ(overlay->pos(), at({300, 400}));
    EXPECT_GE(overlay->width(), 80);
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Text"));
    EXPECT_TRUE(field()->toPlainText().isEmpty());
    // The field takes the focus at once, so typing needs no extra click.
    EXPECT_TRUE(field()->hasFocus());
    // The text being edited shows only its outline.
    EXPECT_FALSE(control("resizeHandle")->isVisible());
    EXPECT_FALSE(control("removeItem")->isVisible());

    // Return on an empty field ends the editing and removes the empty text.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_EQ(view->textEditingOverlay(), nullptr);
}

TEST_F(WhiteboardInteractionViewTest, TypingGoesIntoTheBoardAtOnceInTheScaledFontAndTheFieldKeepsItsCursor) {
    model.setFontSize(40);
    model.setTool(WhiteboardTool::text);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at({300, 400}));
    ASSERT_NE(field(), nullptr);
    QPlainTextEdit* typing = field();
    const QUuid id = *model.editingTextID();
    // A 40-unit canvas font shows at 20 logical pixels at scale 0.5.
    EXPECT_NEAR(logicalPixelSize(typing->font(), *typing), 20, 0.01);

    QTest::keyClicks(typing, QStringLiteral("Hi"));
    EXPECT_EQ(itemWithID(id).text()->text, QStringLiteral("Hi"));
    // Each typed character echoes back from the model, but the same field survives and keeps its
    // cursor.
    EXPECT_EQ(field(), typing);  // the same field through the board's echoes
    EXPECT_EQ(typing->textCursor().position(), 2);
    EXPECT_TRUE(typing->hasFocus());

    const int oneLine = view->textEditingOverlay()->height();
    // Shift+Return adds a line instead of ending the editing.
    QTest::keyClick(typing, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(typing, QStringLiteral("yo"));
    EXPECT_EQ(itemWithID(id).text()->text, QStringLiteral("Hi\nyo"));
    EXPECT_GT(view->textEditingOverlay()->height(), oneLine);

    // The field grows to six lines, then scrolls.
    for (int line = 3; line <= 5; ++line)
        QTest::keyClick(typing, Qt::Key_Return, Qt::ShiftModifier);
    const int fiveLines = view->textEditingOverlay()->height();
    QTest::keyClick(typing, Qt::Key_Return, Qt::ShiftModifier);
    const int sixLines = view->textEditingOverlay()->height();
    EXPECT_GT(sixLines, fiveLines);
    for (int line = 7; line <= 8; ++line)
        QTest::keyClick(typing, Qt::Key_Return, Qt::ShiftModifier);
    // Lines seven and eight add no height, so the field stops growing at six lines.
    EXPECT_EQ(view->textEditingOverlay()->height(), sixLines);
    // Eight lines in all: "Hi", "yo" and six empty ones.
    EXPECT_EQ(itemWithID(id).text()->text, QStringLiteral("Hi\nyo\n\n\n\n\n\n"));

    // Escape ends the editing and keeps what was typed.
    QTest::keyClick(typing, Qt::Key_Escape);
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_EQ(itemWithID(id).text()->text, QStringLiteral("Hi\nyo\n\n\n\n\n\n"));
}

TEST_F(WhiteboardInteractionViewTest, LosingTheFocusEndsTheEditingOnce) {
    const QUuid text = placeText({100, 100}, QStringLiteral("Hello"));
    model.beginTextEditing(text);
    ASSERT_NE(field(), nullptr);
    // The spy counts editingTextIDChanged, to show that losing the focus ends the editing with a
    // single change.
    QSignalSpy editing(&model, &WhiteboardModel::editingTextIDChanged);
    field()->clearFocus();
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_EQ(editing.count(), 1);
    EXPECT_EQ(itemWithID(text).text()->text, QStringLiteral("Hello"));
}

// ---- drops ----

TEST_F(WhiteboardInteractionViewTest, DroppedImagesAreImportedAndPlacedInOrder) {
    const QString first = picture(QStringLiteral("first.png"), {800, 600});
    const QString second = picture(QStringLiteral("second.png"), {800, 600});
    const auto [entered, dropped] = test::dropOnto(*view, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped);
    // Decoding runs in the background, so the test waits for both items to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.document().items.size() == 2; }));

    const std::vector<WhiteboardImage> images = imageItems(model.document().items);
    // Each 800 × 600 picture is placed at 608 × 456, keeping its 4:3 shape, centred on the canvas
    // centre (800, 500); the second is offset by 24 in each direction.
    EXPECT_EQ(images[0].frame, QRectF(496, 272, 608, 456));
    EXPECT_EQ(images[1].frame, QRectF(520, 296, 608, 456));
    EXPECT_EQ(images[0].url.fileName(), QStringLiteral("first.png"));
    EXPECT_EQ(images[1].url.fileName(), QStringLiteral("second.png"));
    EXPECT_EQ(library.items().size(), 2u);
    // The image's URL points into the library's directory, not at the dropped file.
    EXPECT_EQ(QFileInfo(images[0].url.toLocalFile()).absolutePath(), QFileInfo(library.directory()).absoluteFilePath());
}

TEST_F(WhiteboardInteractionViewTest, FilesThatAreNoImageOrTooLargeAddNothing) {
    const QString notes = dir.write(QStringLiteral("notes.txt"), "just words");
    // A 9000 × 9000 picture is the one expected to be refused as too large.
    const QString huge = picture(QStringLiteral("huge.png"), {9000, 9000}, QImage::Format_Mono);
    const QString small = picture(QStringLiteral("small.png"), {80, 60});
    // Placed one after another: once the last is on the board, the others had their turn.
    test::dropOnto(*view, {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(huge), QUrl::fromLocalFile(small)});
    // Items are placed in drop order, so once the small picture is on the board the other two have
    // had their turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.document().items.isEmpty(); }));
    ASSERT_EQ(library.items().size(), 1u);
    // Only the small picture is imported, named after its file without the extension.
    EXPECT_EQ(library.items().front().name, QStringLiteral("small"));
    EXPECT_EQ(model.document().items.size(), 1);
}

TEST_F(WhiteboardInteractionViewTest, DropsWithoutFileUrlsAreRefused) {
    // Plain text, an empty URL list and a URL that is not a local file are each refused at both
    // enter and drop.
    EXPECT_EQ(test::dropOnto(*view, {}, test::DropPayload::plainText), std::make_pair(false, false));
    EXPECT_EQ(test::dropOnto(*view, {}), std::make_pair(false, false));
    const QUrl remote(QStringLiteral("https://example.org/a.png"));
    EXPECT_EQ(test::dropOnto(*view, {remote}), std::make_pair(false, false));
}

TEST_F(WhiteboardInteractionViewTest, AViewGoneWhileADropDecodesImportsNothing) {
    const QString photo = picture(QStringLiteral("photo.png"), {2000, 1500});
    test::dropOnto(*view, {QUrl::fromLocalFile(photo)});
    // The view goes while its decode may still be running.
    view.reset();
    QThreadPool::globalInstance()->waitForDone();
    // The short wait lets any queued result be delivered, so the checks below see everything it
    // would have done.
    QTest::qWait(50);
    EXPECT_TRUE(library.items().empty());
    EXPECT_TRUE(model.document().items.isEmpty());
}

}  // namespace
}  // namespace rendivo
