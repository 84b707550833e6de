/*
 * Builds the prompter card's control bar and keeps it in step with the model and the bar state.
 * Each control writes to TeleprompterModel directly, and followModel pulls the model back into the
 * controls with signals blocked, so nothing echoes. Visibility is a fade of a custom opacity
 * effect, driven by an animation that restarts from the current opacity whenever controlsVisible
 * changes. The effect caches the bar's rendering and drops it on any non-paint event to the bar or
 * its controls, and on each followModel.
 */
#include "teleprompter/TeleprompterBarView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "teleprompter/TeleprompterBarState.h"
#include "teleprompter/TeleprompterModel.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace rendivo {

namespace {

constexpr int kBarSpacing = 6;
constexpr int kBarInsetX = 10;
constexpr int kBarInsetY = 6;
constexpr int kSide = 22;
constexpr int kPlayWidth = 24;
constexpr int kSymbolSide = 13;
constexpr int kCloseSymbolSide = 10;
constexpr int kSliderWidth = 80;
// The speed slider's integer positions per unit of speed.
constexpr double kSpeedSteps = 1000;
constexpr double kMinSpeed = 0.2;
constexpr double kMaxSpeed = 3.0;
// The font steps scroll this many rows of text.
constexpr double kRowsPerStep = 4;
// The row height per unit of font size, used for the back and forward step.
constexpr double kLineFactor = 1.4;
// In presenter view the fill's alpha becomes 0.92 × 0.9 = 0.828 instead of 0.92.
constexpr qreal kPresenterMaterial = 0.9;
// The material is translucent in itself; the presenter view lowers it further.
constexpr qreal kMaterialAlpha = 0.92;
constexpr qreal kCheckedFill = 0.2;

// A flat bar control: a symbol (or a letter in its own font) in the tint,
// highlighted while checked, on a circle of the control fill for the close
// button. Return and Enter press it: the space bar is the card's play key.
class BarButton : public QAbstractButton {
public:
    // StrongFocus lets Tab reach the button, so Return and Enter can press it.
    BarButton(const QString& help, QSize size, QWidget* parent) : QAbstractButton(parent), m_size(size) {
        setHelp(help);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    void setSymbol(const QString& symbol, int side) {
        m_symbol = symbol;
        m_symbolSide = side;
        // The symbol name is also exposed as a dynamic property, readable from outside the widget.
        setProperty("systemImage", symbol);
        update();
    }
    // No symbol is cleared here: paintEvent draws the text only while m_symbol is empty, so a
    // letter shows only on a button never given a symbol.
    void setLetter(const QString& letter, double pixels, QFont::Weight weight) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        setLogicalPixelSize(font, pixels, *this);
        font.setWeight(weight);
        setFont(font);
        setText(letter);
    }
    void setHelp(const QString& help) {
        setToolTip(help);
        setAccessibleName(help);
    }
    void setCircle(bool circle) { m_circle = circle; }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // animateClick shows the press and emits clicked; every other key goes to the base
        // handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            animateClick();
        else
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const QColor accent = RendivoPalette::accent(this);
        painter.setPen(Qt::NoPen);
        // The circle is drawn first, so the checked highlight and the focus ring lie on top of it.
        if (m_circle) {
            painter.setBrush(RendivoPalette::controlFill(this));
            // The radius is half of kSide, 11, centred in the button whatever its size.
            painter.drawEllipse(box.center(), kSide / 2.0, kSide / 2.0);
        }
        if (isChecked() || isDown()) {
            painter.setBrush(RendivoPalette::withOpacity(accent, kCheckedFill));
            painter.drawRoundedRect(box, 5, 5);
        }
        if (hasFocus()) {
            painter.setPen(QPen(accent, 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the 1-pixel ring on whole pixels at ratio 1, instead of
            // straddling the edge.
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
        // Circle buttons draw in the secondary text colour, all others in the accent.
        const QColor ink = m_circle ? RendivoPalette::secondaryText(this) : accent;
        if (!m_symbol.isEmpty()) {
            // Made at the device pixel ratio, the pixmap is placed half the symbol side up and
            // left of the box centre: 11 − 6.5 = 4.5 for a 13 side in a 22 box.
            const QPixmap shape = RendivoSymbols::pixmap(m_symbol, m_symbolSide, ink, devicePixelRatioF());
            painter.drawPixmap(QPointF(box.center().x() - m_symbolSide / 2.0, box.center().y() - m_symbolSide / 2.0),
                               shape);
        } else {
            painter.setPen(ink);
            painter.setFont(font());
            painter.drawText(box, Qt::AlignCenter, text());
        }
    }

private:
    QSize m_size;
    QString m_symbol;
    int m_symbolSide = kSymbolSide;
    bool m_circle = false;
};

// The bar's fade. The bar lies over the moving text, so it is composed
// again at every frame of the scroll, and Qt's opacity effect would render
// the bar and all its controls anew each time. This one keeps that
// rendering until something reaches the bar or one of its controls (any
// event but a paint: every change of their look follows one) or the bar
// says it shows a new state.
class BarFadeEffect : public QGraphicsOpacityEffect {
public:
    // Filters the bar and every child that exists now; later children are picked up by the
    // ChildAdded branch of eventFilter.
    explicit BarFadeEffect(QWidget* bar) : QGraphicsOpacityEffect(bar) {
        bar->installEventFilter(this);
        for (QWidget* control : bar->findChildren<QWidget*>())
            control->installEventFilter(this);
    }

    void invalidate() { m_rendering = QPixmap(); }

protected:
    void draw(QPainter* painter) override {
        if (opacity() <= 0)
            return;
        const qreal ratio = painter->device()->devicePixelRatio();
        // The cache is also stale when the painter's transform or device pixel ratio differs from
        // the ones it was rendered under, for example on a screen with another ratio.
        if (m_rendering.isNull() || m_transform != painter->worldTransform() || m_ratio != ratio) {
            m_rendering = renderBar();
            m_transform = painter->worldTransform();
            m_ratio = ratio;
        }
        if (m_rendering.isNull())
            return;
        painter->save();
        painter->setOpacity(opacity());
        // The pixmap was taken in device coordinates, so it is drawn under an identity transform
        // at the offset that sourcePixmap reported.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(m_offset, m_rendering);
        painter->restore();
    }

    // Any change Qt reports about the source, such as its bounding rect, drops the cache.
    void sourceChanged(ChangeFlags) override { invalidate(); }

    bool eventFilter(QObject*, QEvent* event) override {
        // Events sent during renderBar, and paints, pass without touching the cache. The filter
        // never consumes an event.
        if (m_inRender || event->type() == QEvent::Paint)
            return false;
        invalidate();
        // A control added after construction gets the filter too, so its later events also
        // invalidate the cache.
        if (event->type() == QEvent::ChildAdded)
            if (auto* control = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                control->installEventFilter(this);
        return false;
    }

private:
    QPixmap renderBar() {
        // Rendering sends the bar's own events (paints and more) that must
        // not throw away what they are making.
        m_inRender = true;
        // With NoPad the pixmap covers just the bar, and m_offset receives where it goes in device
        // coordinates.
        QPixmap rendering = sourcePixmap(Qt::DeviceCoordinates, &m_offset, QGraphicsEffect::NoPad);
        m_inRender = false;
        return rendering;
    }

    QPixmap m_rendering;
    QPoint m_offset;
    QTransform m_transform;
    qreal m_ratio = 0;
    bool m_inRender = false;
};

// A named bar button showing a symbol at the standard side, a kSide square unless a size is given.
BarButton* symbolButton(const char* name, const QString& symbol, const QString& help, QWidget* parent,
                        QSize size = QSize(kSide, kSide)) {
    auto* button = new BarButton(help, size, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSymbol(symbol, kSymbolSide);
    return button;
}

}  // namespace

TeleprompterBarView::TeleprompterBarView(TeleprompterModel& model, TeleprompterBarState& state, qreal cornerRadius,
                                         QWidget* parent)
    : QWidget(parent), m_model(model), m_state(state), m_cornerRadius(cornerRadius) {
    setObjectName(QStringLiteral("controlsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kBarInsetX, kBarInsetY, kBarInsetX, kBarInsetY);
    row->setSpacing(kBarSpacing);

    auto* close = symbolButton("closeButton", QStringLiteral("xmark"), tr("Hide teleprompter"), this);
    // Sets the symbol again at the smaller close side, since symbolButton used the standard one.
    close->setSymbol(QStringLiteral("xmark"), kCloseSymbolSide);
    close->setCircle(true);
    connect(close, &QAbstractButton::clicked, this, &TeleprompterBarView::closeClicked);
    row->addWidget(close);

    m_play = symbolButton("playButton", QStringLiteral("play.fill"), tr("Start"), this, QSize(kPlayWidth, kSide));
    connect(m_play, &QAbstractButton::clicked, this, &TeleprompterBarView::togglePlay);
    row->addWidget(m_play);

    auto* reset = symbolButton("resetButton", QStringLiteral("backward.end.fill"), tr("Back to beginning"), this);
    connect(reset, &QAbstractButton::clicked, this, [this] { m_model.reset(); });
    row->addWidget(reset);

    // A step is four rows of text at the font size of the click.
    const auto step = [this] { return m_model.script().fontSize * kLineFactor * kRowsPerStep; };
    auto* back = symbolButton("backButton", QStringLiteral("chevron.up"), tr("Back"), this);
    // At font size 32, for example, the step is 32 × 1.4 × 4 = 179.2; the model clamps the
    // resulting offset between 0 and its end limit.
    connect(back, &QAbstractButton::clicked, this, [this, step] { m_model.scroll(-step()); });
    row->addWidget(back);
    auto* forward = symbolButton("forwardButton", QStringLiteral("chevron.down"), tr("Forward"), this);
    connect(forward, &QAbstractButton::clicked, this, [this, step] { m_model.scroll(step()); });
    row->addWidget(forward);

    m_speed = new QSlider(Qt::Horizontal, this);
    m_speed->setObjectName(QStringLiteral("speedSlider"));
    m_speed->setRange(int(std::lround(kMinSpeed * kSpeedSteps)), int(std::lround(kMaxSpeed * kSpeedSteps)));
    m_speed->setFixedWidth(kSliderWidth);
    m_speed->setToolTip(tr("Scroll speed"));
    m_speed->setAccessibleName(tr("Scroll speed"));
    // Each move writes the speed through editScript, which always announces scriptChanged.
    // followModel then sets the slider under a signal blocker, so the loop ends there.
    connect(m_speed, &QSlider::valueChanged, this, [this](int value) {
        m_model.editScript([value](TeleprompterScript& script) { script.scrollSpeed = value / kSpeedSteps; });
    });
    row->addWidget(m_speed);

    auto* smaller = new BarButton(tr("Smaller text"), QSize(kSide, kSide), this);
    smaller->setObjectName(QStringLiteral("smallerTextButton"));
    smaller->setLetter(QStringLiteral("A"), 10, QFont::Normal);
    connect(smaller, &QAbstractButton::clicked, this, [this] { m_model.decreaseFontSize(); });
    row->addWidget(smaller);
    auto* larger = new BarButton(tr("Larger text"), QSize(kSide, kSide), this);
    larger->setObjectName(QStringLiteral("largerTextButton"));
    larger->setLetter(QStringLiteral("A"), 15, QFont::DemiBold);
    connect(larger, &QAbstractButton::clicked, this, [this] { m_model.increaseFontSize(); });
    row->addWidget(larger);

    row->addSpacing(2);
    row->addStretch(1);

    m_presenter = symbolButton("presenterToggle", QStringLiteral("person.crop.rectangle"), tr("Presenter view"), this);
    m_presenter->setCheckable(true);
    // Writes presenterView through editScript. followModel sets the check state under a signal
    // blocker, so that write-back emits no toggled.
    connect(m_presenter, &QAbstractButton::toggled, this, [this](bool on) {
        m_model.editScript([on](TeleprompterScript& script) { script.presenterView = on; });
    });
    row->addWidget(m_presenter);
    m_edit = symbolButton("editToggle", QStringLiteral("pencil"), tr("Edit script"), this);
    m_edit->setCheckable(true);
    // The model's editing flag also keeps the bar shown through the bar state.
    connect(m_edit, &QAbstractButton::toggled, this, [this](bool on) { m_model.setIsEditing(on); });
    row->addWidget(m_edit);
    m_settings = symbolButton("settingsButton", QStringLiteral("slider.horizontal.3"),
                              tr("Transparency, width, behavior"), this);
    connect(m_settings, &QAbstractButton::clicked, this, &TeleprompterBarView::settingsClicked);
    row->addWidget(m_settings);

    // Created after every control above, so the effect's constructor installs its filter on all of
    // them.
    m_opacity = new BarFadeEffect(this);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setObjectName(QStringLiteral("barFade"));
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setEndValue(1.0);
    connect(&m_state, &TeleprompterBarState::controlsVisibleChanged, this, [this] {
        // Restarting from the current opacity turns a reversal mid-fade around smoothly: half way
        // through a fade out, at 0.53, a fade in starts from 0.53 and runs the full 250 ms.
        m_fade->stop();
        m_fade->setStartValue(m_opacity->opacity());
        m_fade->setEndValue(targetOpacity());
        m_fade->start();
    });

    connect(&m_model, &TeleprompterModel::isScrollingChanged, this, &TeleprompterBarView::followModel);
    connect(&m_model, &TeleprompterModel::isEditingChanged, this, &TeleprompterBarView::followModel);
    connect(&m_model, &TeleprompterModel::scriptChanged, this, &TeleprompterBarView::followModel);
    followModel();
}

void TeleprompterBarView::togglePlay() {
    if (m_model.isScrolling())
        m_model.stopScrolling();
    else
        m_model.startScrolling();
}

qreal TeleprompterBarView::materialOpacity() const {
    return m_model.script().presenterView ? kPresenterMaterial : 1.0;
}

qreal TeleprompterBarView::targetOpacity() const { return m_state.controlsVisible() ? 1.0 : kFadedOpacity; }

void TeleprompterBarView::followModel() {
    auto* play = static_cast<BarButton*>(m_play);
    const bool scrolling = m_model.isScrolling();
    play->setSymbol(scrolling ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), kSymbolSide);
    play->setHelp(scrolling ? tr("Pause") : tr("Start"));
    // Showing the model's values writes nothing back; a stored speed out of
    // range shows at the nearest end.
    const QSignalBlocker speed(m_speed);
    m_speed->setValue(int(std::lround(m_model.script().scrollSpeed * kSpeedSteps)));
    const QSignalBlocker presenter(m_presenter);
    m_presenter->setChecked(m_model.script().presenterView);
    const QSignalBlocker edit(m_edit);
    m_edit->setChecked(m_model.isEditing());
    // Repaints the toggles and drops the fade cache, so the new play symbol and check states show
    // even while the bar is drawn from its cached rendering.
    m_presenter->update();
    m_edit->update();
    static_cast<BarFadeEffect*>(m_opacity)->invalidate();
    update();
}

void TeleprompterBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::background(this), kMaterialAlpha * materialOpacity()));
    // Rounded like the card's top corners; the bottom edge is straight.
    painter.setClipRect(rect());
    // The rectangle is two radii taller than the bar and clipped to it, so its lower rounded
    // corners fall outside and only the top ones show.
    painter.drawRoundedRect(QRectF(0, 0, width(), height() + 2 * m_cornerRadius), m_cornerRadius, m_cornerRadius);
}

}  // namespace rendivo

#include "moc_TeleprompterBarView.cpp"
