/*
 * Builds the card for one permission kind on the permissions screen and keeps its status part in
 * step with the permission manager. The constructor lays out the symbol, the title, the
 * explanation, a status line and the two buttons. It then connects statusesChanged to showStatus,
 * and changeEvent calls showStatus on a palette change. showStatus is the one place where the
 * status text, symbol, colours and button visibility are set. The static helpers turn a kind or
 * status into the words, symbol names, palette roles and request rule that showStatus uses.
 * "Request" starts a detached coroutine, and "Open Settings" shows the platform desktop service's
 * answer, if any, in a note.
 */
#include "app/PermissionRow.h"

#include "app/AppModel.h"
#include "app/RendivoButton.h"
#include "app/RendivoPainting.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "model/LogCategories.h"
#include "platform/DesktopServices.h"
#include "platform/DetachedTask.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// Width and height of the kind's rounded square in pixels; the symbol is centred inside it.
constexpr int kIconSide = 36;

// The faint fill behind the kind's symbol and the "Optional" badge.
QColor quaternaryFill(const QWidget* widget) {
    // Five percent of the primary text colour, read from the widget at paint time, so the fill
    // follows the current palette without being stored.
    return RendivoPalette::withOpacity(RendivoPalette::primaryText(widget), 0.05);
}

// The kind's symbol on a rounded square.
class KindIcon : public QWidget {
public:
    KindIcon(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
        // The square keeps the same size whatever the font, so every row's icon column lines up.
        setFixedSize(kIconSide, kIconSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintRendivoShape(painter, QRectF(rect()), 9.0, quaternaryFill(this));
        // The symbol's side is the ascent of the title2 style in this widget's font, so it scales
        // with the font, not with the square: with an ascent of 20 it is drawn at ((36 - 20) / 2,
        // (36 - 20) / 2) = (8, 8).
        const int side = QFontMetrics(rendivoFont(RendivoTextStyle::title2, font())).ascent();
        painter.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2),
                           RendivoSymbols::pixmap(m_symbol, side, RendivoPalette::primaryText(this),
                                                  devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

// A short text on a capsule.
class Badge : public QLabel {
public:
    Badge(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setFont(rendivoFont(RendivoTextStyle::caption2, font(), QFont::DemiBold));
        setContentsMargins(6, 2, 6, 2);
        // A fixed size keeps the capsule at its text's width beside the title; the stretch after
        // it on the title line takes the spare room.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            paintRendivoShape(painter, QRectF(rect()), height() / 2.0, quaternaryFill(this));
        }
        QLabel::paintEvent(event);
    }
};

// Takes the manager by reference, so the manager must outlive the request. Awaiting keeps the
// request running to its end inside the detached task.
QCoro::Task<> requestAccess(PermissionManager& permissions, PermissionKind kind) {
    // The answer is not used: the row follows the statuses.
    QCoro::Task<PermissionStatus> asking = permissions.request(kind);
    co_await asking;
}

}  // namespace

// Every widget is made with this row as parent, and every layout is handed to a parent layout or
// widget, so all of them go when the row is destroyed.
PermissionRow::PermissionRow(AppModel& model, PermissionKind kind, QWidget* parent)
    : RendivoCardModifier(std::nullopt, kDefaultRadius, parent), m_model(model), m_kind(kind) {
    setObjectName(QStringLiteral("permissionRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    // AlignTop keeps the icon at the top when the explanation wraps over several lines.
    row->addWidget(new KindIcon(symbolName(kind), this), 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* titleLabel = new QLabel(title(kind), this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    titleLine->addWidget(titleLabel);
    if (kind != PermissionKind::screenRecording) {
        auto* badge = new Badge(QStringLiteral("Optional"), this);
        badge->setObjectName(QStringLiteral("optionalBadge"));
        titleLine->addWidget(badge);
    }
    titleLine->addStretch(1);
    text->addLayout(titleLine);
    // Kept as a member because showStatus recolours it after every palette change.
    m_explanation = new QLabel(PermissionManager::explanation(kind), this);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    m_explanation->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    m_explanation->setWordWrap(true);
    text->addWidget(m_explanation);
    // Stretch 1 gives the text column all spare width, so the status column stays at its natural
    // width on the right.
    row->addLayout(text, 1);

    auto* status = new QVBoxLayout;
    status->setSpacing(8);
    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(4);
    m_statusSymbol = new QLabel(this);
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("status"));
    m_statusText->setFont(rendivoFont(RendivoTextStyle::subheadline, font(), QFont::DemiBold));
    // The leading stretch pushes the symbol and text to the right edge, over the buttons, which
    // are aligned right.
    statusLine->addStretch(1);
    statusLine->addWidget(m_statusSymbol);
    statusLine->addWidget(m_statusText);
    status->addLayout(statusLine);

    // Both buttons share one container so that showStatus can hide them together once the kind is
    // granted.
    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_request = new RendivoButton(QStringLiteral("Request"), RendivoButtonStyle::Role::secondary,
                                  RendivoButtonStyle::Size::regular, m_actions);
    m_request->setObjectName(QStringLiteral("request"));
    m_openSettings = new RendivoButton(QStringLiteral("Open Settings"), RendivoButtonStyle::Role::secondary,
                                       RendivoButtonStyle::Size::regular, m_actions);
    m_openSettings->setObjectName(QStringLiteral("openSettings"));
    actions->addWidget(m_request);
    actions->addWidget(m_openSettings);
    status->addWidget(m_actions, 0, Qt::AlignRight);
    status->addStretch(1);
    row->addLayout(status);

    connect(m_request, &QAbstractButton::clicked, this, [this] {
        // Each click starts a new request, handed to runDetached with the permissions log category
        // and a label, and the handler returns at once. The row changes only when the manager
        // signals.
        runDetached(requestAccess(m_model.permissions(), m_kind), log::permissions(), "Permission request");
    });
    connect(m_openSettings, &QAbstractButton::clicked, this, &PermissionRow::openSettings);
    // Any status write redraws this row, including writes caused by another row's request or by a
    // refresh.
    connect(&m_model.permissions(), &PermissionManager::statusesChanged, this, &PermissionRow::showStatus);
    // Sets the status once now, so the row is filled in before the manager's first signal.
    showStatus();
}

QString PermissionRow::title(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::screenRecording: return QStringLiteral("Screen & System Audio Recording");
    case PermissionKind::camera: return QStringLiteral("Camera");
    case PermissionKind::microphone: return QStringLiteral("Microphone");
    case PermissionKind::accessibility: return QStringLiteral("Accessibility");
    }
    // Reached only for a value outside the enumerators the switch names; the string is then empty.
    // statusText and statusSymbol also return an empty string in that case, and symbolName has the
    // same fallback.
    return {};
}

QString PermissionRow::symbolName(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::screenRecording: return QStringLiteral("rectangle.dashed.badge.record");
    case PermissionKind::camera: return QStringLiteral("web.camera");
    case PermissionKind::microphone: return QStringLiteral("mic");
    case PermissionKind::accessibility: return QStringLiteral("keyboard");
    }
    return {};
}

QString PermissionRow::statusText(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::notDetermined: return QStringLiteral("Not Requested");
    case PermissionStatus::granted: return QStringLiteral("Allowed");
    case PermissionStatus::denied: return QStringLiteral("Not Allowed");
    }
    return {};
}

QString PermissionRow::statusSymbol(PermissionKind kind, PermissionStatus status) {
    switch (status) {
    case PermissionStatus::notDetermined: return QStringLiteral("questionmark.circle");
    case PermissionStatus::granted: return QStringLiteral("checkmark.circle.fill");
    case PermissionStatus::denied:
        // Only refused screen recording gets the filled cross. The other kinds get a minus,
        // matching the secondary colour that statusColor gives them.
        return kind == PermissionKind::screenRecording ? QStringLiteral("xmark.circle.fill")
                                                       : QStringLiteral("minus.circle");
    }
    return {};
}

// For example, granted gives success for any kind, and denied screen recording gives destructive.
// Denied camera, not-determined microphone and any other pair give secondaryText.
RendivoPalette::Name PermissionRow::statusColor(PermissionKind kind, PermissionStatus status) {
    if (status == PermissionStatus::granted)
        return RendivoPalette::Name::success;
    if (status == PermissionStatus::denied && kind == PermissionKind::screenRecording)
        return RendivoPalette::Name::destructive;
    return RendivoPalette::Name::secondaryText;
}

// For example, camera denied gives false, accessibility denied gives true, screen recording not
// determined gives true, and any kind granted gives false.
bool PermissionRow::offersRequest(PermissionKind kind, PermissionStatus status) {
    if (status == PermissionStatus::granted)
        return false;
    // A refused camera or microphone is not asked again: only the settings can change it.
    const bool device = kind == PermissionKind::camera || kind == PermissionKind::microphone;
    return !(device && status == PermissionStatus::denied);
}

void PermissionRow::showStatus() {
    const PermissionStatus status = m_model.permissions().status(m_kind);
    const QColor colour = RendivoPalette::color(statusColor(m_kind, status), this);
    m_statusText->setText(statusText(status));
    RendivoPalette::setTextColor(m_statusText, colour);
    // The symbol is as tall as the status text's line. A fixed size stops the label from changing
    // width as the symbol changes.
    const int side = QFontMetrics(m_statusText->font()).height();
    m_statusSymbol->setPixmap(RendivoSymbols::pixmap(statusSymbol(m_kind, status), side, colour, devicePixelRatioF()));
    m_statusSymbol->setFixedSize(side, side);
    // Once granted, both buttons disappear with their container. Otherwise "Open Settings" is
    // shown, and "Request" is shown only where offersRequest allows it.
    m_actions->setVisible(status != PermissionStatus::granted);
    m_request->setVisible(offersRequest(m_kind, status));
    // Set here rather than once in the constructor, so a palette change also recolours the
    // explanation.
    RendivoPalette::setTextColor(m_explanation, RendivoPalette::secondaryText(this));
}

void PermissionRow::changeEvent(QEvent* event) {
    RendivoCardModifier::changeEvent(event);
    // The colours are worked out from the palette only when showStatus runs. Without this call
    // they would keep the old palette's values.
    if (event->type() == QEvent::PaletteChange)
        showStatus();
}

void PermissionRow::openSettings() {
    // No answer means there is nothing to tell the user. A value is a message for the user.
    const std::optional<QString> answer = m_model.platform().desktop.openSettings(m_kind);
    if (!answer)
        return;
    auto* note = new QMessageBox(QMessageBox::Information, QStringLiteral("Open Settings"), *answer, QMessageBox::Ok,
                                 this);
    // The box frees itself when dismissed, and open() shows it without blocking this handler.
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->open();
}

}  // namespace rendivo

#include "moc_PermissionRow.cpp"
