/*
 * Builds the whiteboard window's content: a column of toolbar, a one-pixel separator and the
 * stage, plus a tray panel that is a child of the view but outside the layout, laid over the
 * stage's right edge. The panel's geometry is always worked out from the stage's current geometry
 * by trayGeometry. placeTray snaps the panel there, and slideTray animates its position when the
 * model's showsAssetTray changes. The event filter on the stage snaps it again after each resize
 * or move of the stage.
 */
#include "whiteboard/WhiteboardView.h"

#include "app/RendivoPalette.h"
#include "whiteboard/AssetTray.h"
#include "whiteboard/WhiteboardModel.h"
#include "whiteboard/WhiteboardToolbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// A one-pixel line: fixed height when horizontal, fixed width when vertical, filled with the
// palette's hairline colour.
QWidget* hairline(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QWidget(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    // Without the auto fill the widget paints no background, so the palette colour set below would
    // never show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, RendivoPalette::hairline(parent));
    line->setPalette(palette);
    return line;
}

// Blends tint over base by the tint's alpha and returns an opaque colour, e.g. a red of 1 at alpha
// 0.25 over a base red of 0.2 gives 1·0.25 + 0.2·0.75 = 0.4.
QColor opaqueOver(const QColor& tint, const QColor& base) {
    const float alpha = tint.alphaF();
    const auto mix = [alpha](float over, float under) { return over * alpha + under * (1 - alpha); };
    return QColor::fromRgbF(mix(tint.redF(), base.redF()), mix(tint.greenF(), base.greenF()),
                            mix(tint.blueF(), base.blueF()));
}

}  // namespace

WhiteboardView::WhiteboardView(WhiteboardModel& model, AssetLibrary& library, std::function<void()> onClose,
                               std::function<void(const QRectF&)> onCanvasFrameChange,
                               WhiteboardUndoBadgeFactory makeUndoBadge, QWidget* parent)
    : QWidget(parent), m_model(model) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, RendivoPalette::background(this));
    RendivoPalette::applyAccentTint(palette);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // onClose goes to the toolbar, and onCanvasFrameChange and makeUndoBadge go to the stage; none
    // of them is used here after the move.
    m_toolbar = new WhiteboardToolbar(model, std::move(onClose), this);
    column->addWidget(m_toolbar);
    column->addWidget(hairline(this, Qt::Horizontal));
    m_stage = new WhiteboardStage(model, library, std::move(onCanvasFrameChange), std::move(makeUndoBadge), this);
    m_stage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stretch 1 gives the stage all the height left after the toolbar and the line.
    column->addWidget(m_stage, 1);

    // Not in the layout: it lies over the stage, which keeps its whole size.
    m_trayPanel = new QWidget(this);
    // The surface colour is a translucent tint: laid over the window's own
    // background here, so that the canvas below never shows through.
    m_trayPanel->setAutoFillBackground(true);
    QPalette trayPalette = m_trayPanel->palette();
    trayPalette.setColor(QPalette::Window,
                         opaqueOver(RendivoPalette::surface(this), RendivoPalette::background(this)));
    m_trayPanel->setPalette(trayPalette);
    auto* trayRow = new QHBoxLayout(m_trayPanel);
    trayRow->setContentsMargins(0, 0, 0, 0);
    trayRow->setSpacing(0);
    trayRow->addWidget(hairline(m_trayPanel, Qt::Vertical));
    m_tray = new AssetTray(model, library, m_trayPanel);
    trayRow->addWidget(m_tray, 1);
    // Animates only the panel's position; slideTray sets the size before each slide, so the panel
    // keeps kTrayWidth and the stage's height while it moves.
    m_trayAnimation = new QPropertyAnimation(m_trayPanel, "pos", this);
    m_trayAnimation->setDuration(kTraySlideMs);
    m_trayAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The model is read when the slide ends, so a panel that slid out is hidden and one that slid
    // in stays shown.
    connect(m_trayAnimation, &QPropertyAnimation::finished, this, [this] {
        if (!m_model.showsAssetTray())
            m_trayPanel->hide();
    });
    // The panel is in no layout that would follow the stage, so the stage's resizes and moves must
    // reach eventFilter to place it again.
    m_stage->installEventFilter(this);
    connect(&model, &WhiteboardModel::showsAssetTrayChanged, this, &WhiteboardView::slideTray);
    // Puts the tray in the model's current state at once, without a slide.
    placeTray();

    // A text field with the focus takes the keys first (as its own shortcuts).
    for (const QKeySequence& key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto* remove = new QShortcut(key, this);
        // Window context makes the keys work wherever the focus is in this window, not only when
        // the view itself has it.
        remove->setContext(Qt::WindowShortcut);
        connect(remove, &QShortcut::activated, &model, &WhiteboardModel::deleteSelection);
    }
}

// Example: a stage from x 0 with right() 899 gives x 700 when shown and x 900 when hidden, the
// first column past the stage.
QRect WhiteboardView::trayGeometry(bool shown) const {
    const QRect stage = m_stage->geometry();
    const int x = shown ? stage.right() + 1 - kTrayWidth : stage.right() + 1;
    return {x, stage.top(), kTrayWidth, stage.height()};
}

void WhiteboardView::placeTray() {
    // A running slide is stopped first, or it would go on moving the panel away from the geometry
    // set here.
    m_trayAnimation->stop();
    const bool shown = m_model.showsAssetTray();
    m_trayPanel->setGeometry(trayGeometry(shown));
    m_trayPanel->setVisible(shown);
    m_trayPanel->raise();
}

void WhiteboardView::slideTray() {
    const bool shown = m_model.showsAssetTray();
    // While the view is not visible a slide would not be seen, so the tray jumps to its end state.
    if (!isVisible()) {
        placeTray();
        return;
    }
    // A visible panel starts from where it is, possibly part way through an earlier slide; a
    // hidden one starts just beyond the stage.
    const QPoint from = m_trayPanel->isVisible() ? m_trayPanel->pos() : trayGeometry(false).topLeft();
    m_trayAnimation->stop();
    m_trayPanel->setGeometry(QRect(from, trayGeometry(shown).size()));
    m_trayPanel->show();
    m_trayPanel->raise();
    m_trayAnimation->setStartValue(from);
    m_trayAnimation->setEndValue(trayGeometry(shown).topLeft());
    m_trayAnimation->start();
}

bool WhiteboardView::eventFilter(QObject* watched, QEvent* event) {
    // Skipped while a slide runs, since placeTray would stop it and jump the panel to its end
    // position.
    if (watched == m_stage && (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        && m_trayAnimation->state() != QAbstractAnimation::Running)
        placeTray();
    return QWidget::eventFilter(watched, event);
}

}  // namespace rendivo

#include "moc_WhiteboardView.cpp"
