/*
 * Draws the prompter card and keeps its children in place: the prompt area or the script editor as
 * content, the control bar over the top and a hairline border over everything. The content is
 * rebuilt only when the model's editing state flips. scriptChanged forwards to onSettingsChanged
 * only when the script differs from the copy last seen. The fill and the border both paint through
 * a CardLayer, which keeps an image and copies it region by region on each repaint.
 */
#include "teleprompter/TeleprompterView.h"

#include "app/RendivoPalette.h"
#include "teleprompter/PromptAreaView.h"
#include "teleprompter/PrompterRules.h"
#include "teleprompter/ScriptEditor.h"
#include "teleprompter/TeleprompterBarState.h"
#include "teleprompter/TeleprompterBarView.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterSettingsPopover.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QShortcut>

#include <cmath>

namespace rendivo {

namespace {

constexpr qreal kPresenterFill = 0.94;
constexpr qreal kFill = 0.97;

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, TeleprompterView::kCornerRadius, TeleprompterView::kCornerRadius);
    return path;
}

}  // namespace

// A drawing over the whole card kept as an image and drawn again only when
// the card's size, its screen's pixel ratio or the drawing's colour changes:
// the card is repainted under the moving text at every frame, and filling
// or stroking its rounded shape each time costs more than the text.
class TeleprompterView::CardLayer {
public:
    template <typename Draw>
    void paint(QWidget& widget, const QColor& colour, const QRegion& region, QPainter::CompositionMode mode,
               Draw draw) {
        const qreal ratio = widget.devicePixelRatioF();
        // The draw callback runs only when one of these four values differs from the last call, so
        // whatever it draws must depend on nothing but the rectangle and colour it is given. A
        // null image forces the first build.
        if (m_image.isNull() || m_logicalSize != widget.size() || m_ratio != ratio || m_colour != colour) {
            m_logicalSize = widget.size();
            m_ratio = ratio;
            m_colour = colour;
            // Held in device pixels: a 400×300 card at ratio 2 becomes an 800×600 image, and
            // starting transparent leaves everything outside the drawn shape clear.
            m_image = QImage(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            m_image.setDevicePixelRatio(ratio);
            m_image.fill(Qt::transparent);
            QPainter painter(&m_image);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter, QRectF(widget.rect()), colour);
        }
        QPainter painter(&widget);
        painter.setCompositionMode(mode);
        // Only the repainted parts are copied, each one mapped to device pixels; at ratio 2, the
        // part (10, 20, 30×40) reads the source rectangle (20, 40, 60×80).
        for (const QRect& part : region)
            painter.drawImage(QRectF(part), m_image,
                              QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }

private:
    QImage m_image;
    QSize m_logicalSize;
    qreal m_ratio = 0;
    QColor m_colour;
};

// The hairline inside the card's edge, laid over everything in it.
class TeleprompterView::CardBorder : public QWidget {
public:
    explicit CardBorder(QWidget* parent) : QWidget(parent) {
        // Clicks pass through to the content underneath, and Qt fills no background behind the
        // line.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The line lies in the rounded corners and along the edges: only
        // those parts of what is repainted are drawn again.
        const int band = int(std::ceil(TeleprompterView::kCornerRadius)) + 1;
        // band is ceil(14) + 1 = 15, so on a 400×300 card the inner rectangle (2, 15, 396×270) is
        // cut away. That leaves 2-pixel strips at the sides and 15-pixel strips at the top and
        // bottom, where the corners curve.
        const QRegion edges = QRegion(rect()) - QRegion(rect().adjusted(2, band, -2, -band));
        m_line.paint(*this, RendivoPalette::hairline(this), event->region() & edges,
                     QPainter::CompositionMode_SourceOver, [](QPainter& painter, const QRectF& card, const QColor& hairline) {
                         painter.setPen(QPen(hairline, 1));
                         painter.setBrush(Qt::NoBrush);
                         // The half-pixel inset, with the radius shrunk to match, puts the 1-pixel
                         // pen on whole pixels inside the card instead of splitting it across the
                         // card's edge.
                         const QRectF inside = card.adjusted(0.5, 0.5, -0.5, -0.5);
                         painter.drawRoundedRect(inside, TeleprompterView::kCornerRadius - 0.5,
                                                 TeleprompterView::kCornerRadius - 0.5);
                     });
    }

private:
    CardLayer m_line;
};

const QStringList& TeleprompterView::cueTemplates() { return scriptCueTemplates(); }

TeleprompterView::TeleprompterView(TeleprompterModel& model, TimeSource& time, std::function<void()> onClose,
                                   std::function<void()> onSettingsChanged, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_onClose(std::move(onClose)),
      m_onSettingsChanged(std::move(onSettingsChanged)),
      m_seenScript(model.script()),
      m_surface(std::make_unique<CardLayer>()) {
    setObjectName(QStringLiteral("teleprompterCard"));
    // A translucent window background lets the corners outside the rounded card stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Teleprompter"));
    QPalette tinted = palette();
    RendivoPalette::applyAccentTint(tinted);
    setPalette(tinted);

    m_barState = new TeleprompterBarState(m_model, time, this);
    m_bar = new TeleprompterBarView(m_model, *m_barState, kCornerRadius, this);
    connect(m_bar, &TeleprompterBarView::closeClicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_bar, &TeleprompterBarView::settingsClicked, this, [this] { setShowSettings(!m_showSettings); });
    m_border = new CardBorder(this);

    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    // WindowShortcut makes space work anywhere in the card's window, not only when the card itself
    // has focus.
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, m_bar, &TeleprompterBarView::togglePlay);

    connect(&m_model, &TeleprompterModel::isEditingChanged, this, &TeleprompterView::buildContent);
    connect(&m_model, &TeleprompterModel::scriptChanged, this, &TeleprompterView::scriptChanged);
    buildContent();
}

TeleprompterView::~TeleprompterView() {
    // The QPointer is null once the popover has deleted itself on closing, so only a popover that
    // is still open is deleted here.
    if (m_popover)
        delete m_popover.data();
}

void TeleprompterView::buildContent() {
    const bool editing = m_model.isEditing();
    if (m_content && editing == m_contentIsEditor)
        return;
    delete m_content;
    if (editing) {
        // The editor reads and writes only the script's text, and each write goes through
        // editScript like every other control.
        m_content = new ScriptEditor({[this] { return m_model.script().text; },
                                      [this](const QString& text) {
                                          m_model.editScript([&text](TeleprompterScript& script) {
                                              script.text = text;
                                          });
                                      }},
                                     cueTemplates(), this);
    } else {
        m_content = new PromptAreaView(m_model, [this] { m_barState->nudgeIdle(); }, this);
    }
    m_contentIsEditor = editing;
    placeChildren();
    m_content->show();
    // A newly made child is stacked above its siblings, so the bar and then the border are raised
    // back over it, with the border ending on top.
    m_bar->raise();
    m_border->raise();
}

void TeleprompterView::placeChildren() {
    if (m_content) {
        // Example: a 500×400 card puts the editor at (14, 54) with a size of 472×332, while the
        // prompt area fills the whole card and runs under the bar.
        if (m_contentIsEditor)
            m_content->setGeometry(rect().adjusted(kEditorInset, kEditorTopInset, -kEditorInset, -kEditorInset));
        else
            m_content->setGeometry(rect());
    }
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    m_border->setGeometry(rect());
}

void TeleprompterView::scriptChanged() {
    // Signals that leave the script equal to the last seen copy are dropped, so onSettingsChanged
    // fires once for each real change.
    if (m_model.script() == m_seenScript)
        return;
    m_seenScript = m_model.script();
    // The editor is refreshed so that text changed elsewhere shows, and the repaint picks up a
    // fill changed through presenterView.
    if (m_contentIsEditor)
        static_cast<ScriptEditor*>(m_content)->refresh();
    update();
    if (m_onSettingsChanged)
        m_onSettingsChanged();
}

void TeleprompterView::setShowSettings(bool show) {
    if (show == m_showSettings)
        return;
    m_showSettings = show;
    // close() deletes the popover, because it was made with WA_DeleteOnClose.
    if (!show) {
        if (m_popover)
            m_popover->close();
        return;
    }
    // Built afresh at every opening, showing the script as it is now.
    m_popover = new TeleprompterSettingsPopover(m_model, m_bar->settingsButton());
    // Clears the flag when the popup closes itself, so the next click on the settings button opens
    // it again instead of trying to close it.
    connect(m_popover, &TeleprompterSettingsPopover::closed, this, [this] { m_showSettings = false; });
    m_popover->open();
}

TeleprompterSettingsPopover* TeleprompterView::settingsPopover() const { return m_popover.data(); }

QColor TeleprompterView::cardFill() const {
    if (m_model.script().presenterView)
        return RendivoPalette::withOpacity(Qt::black, kPresenterFill);
    return RendivoPalette::withOpacity(RendivoPalette::background(this), kFill);
}

void TeleprompterView::paintEvent(QPaintEvent* event) {
    // Copied, not blended: outside the rounded shape the window stays clear.
    m_surface->paint(*this, cardFill(), event->region(), QPainter::CompositionMode_Source,
                     [](QPainter& painter, const QRectF& card, const QColor& fill) {
                         painter.fillPath(cardShape(card), fill);
                     });
}

void TeleprompterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void TeleprompterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_barState->nudgeIdle();
}

void TeleprompterView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_barState->pointerEntered();
}

void TeleprompterView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_barState->pointerLeft();
}

}  // namespace rendivo

#include "moc_TeleprompterView.cpp"
