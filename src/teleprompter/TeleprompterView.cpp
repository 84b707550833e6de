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
#include <QShortcut>

namespace rendivo {

namespace {

constexpr qreal kPresenterFill = 0.94;
constexpr qreal kFill = 0.97;

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, TeleprompterView::kCornerRadius, TeleprompterView::kCornerRadius);
    return path;
}

// The hairline inside the card's edge, laid over everything in it.
class CardBorder : public QWidget {
public:
    explicit CardBorder(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(RendivoPalette::hairline(this), 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inside, TeleprompterView::kCornerRadius - 0.5, TeleprompterView::kCornerRadius - 0.5);
    }
};

}  // namespace

const QStringList& TeleprompterView::cueTemplates() { return scriptCueTemplates(); }

TeleprompterView::TeleprompterView(TeleprompterModel& model, TimeSource& time, std::function<void()> onClose,
                                   std::function<void()> onSettingsChanged, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_onClose(std::move(onClose)),
      m_onSettingsChanged(std::move(onSettingsChanged)),
      m_seenScript(model.script()) {
    setObjectName(QStringLiteral("teleprompterCard"));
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
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, m_bar, &TeleprompterBarView::togglePlay);

    connect(&m_model, &TeleprompterModel::isEditingChanged, this, &TeleprompterView::buildContent);
    connect(&m_model, &TeleprompterModel::scriptChanged, this, &TeleprompterView::scriptChanged);
    buildContent();
}

TeleprompterView::~TeleprompterView() {
    if (m_popover)
        delete m_popover.data();
}

void TeleprompterView::buildContent() {
    const bool editing = m_model.isEditing();
    if (m_content && editing == m_contentIsEditor)
        return;
    delete m_content;
    if (editing) {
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
    m_bar->raise();
    m_border->raise();
}

void TeleprompterView::placeChildren() {
    if (m_content) {
        if (m_contentIsEditor)
            m_content->setGeometry(rect().adjusted(kEditorInset, kEditorTopInset, -kEditorInset, -kEditorInset));
        else
            m_content->setGeometry(rect());
    }
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    m_border->setGeometry(rect());
}

void TeleprompterView::scriptChanged() {
    if (m_model.script() == m_seenScript)
        return;
    m_seenScript = m_model.script();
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
    if (!show) {
        if (m_popover)
            m_popover->close();
        return;
    }
    // Built afresh at every opening, showing the script as it is now.
    m_popover = new TeleprompterSettingsPopover(m_model, m_bar->settingsButton());
    connect(m_popover, &TeleprompterSettingsPopover::closed, this, [this] { m_showSettings = false; });
    m_popover->open();
}

TeleprompterSettingsPopover* TeleprompterView::settingsPopover() const { return m_popover.data(); }

QColor TeleprompterView::cardFill() const {
    if (m_model.script().presenterView)
        return RendivoPalette::withOpacity(Qt::black, kPresenterFill);
    return RendivoPalette::withOpacity(RendivoPalette::background(this), kFill);
}

void TeleprompterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(cardShape(QRectF(rect())), cardFill());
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
