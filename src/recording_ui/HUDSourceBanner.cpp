/*
 * Builds the warning bubble under the bar when a source goes missing: a triangle symbol, a title,
 * an optional detail and a "Choose Source" button in one fixed-size row. The coordinator's two
 * unavailability signals and the model's collapse signal all lead to refresh, which rewrites the
 * texts and shows or hides the whole banner. The constructor also runs it once, so the first state
 * is right before any signal arrives. Button clicks only leave through chooseSourceRequested.
 */
#include "recording_ui/HUDSourceBanner.h"
#include "recording_ui/HUDMetrics.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HUDSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace rendivo {

namespace {

constexpr int kDetailWidth = 140;
const QColor kOrange(0xff, 0x95, 0x00);

}  // namespace

HUDSourceBanner::HUDSourceBanner(RecordingCoordinator& coordinator, HUDModel& model, QWidget* parent)
    : QWidget(parent), m_coordinator(coordinator), m_model(model) {
    setObjectName(QStringLiteral("sourceBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(8);
    // With SetFixedSize the banner resizes to its contents whenever the detail appears, disappears
    // or changes length.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        RendivoSymbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12, kOrange, devicePixelRatioF()));
    layout->addWidget(symbol);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("bannerTitle"));
    m_title->setFont(rendivoFont(RendivoTextStyle::caption, font(), QFont::Medium));
    layout->addWidget(m_title);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("bannerDetail"));
    m_detail->setFont(rendivoFont(RendivoTextStyle::caption, font()));
    // Plain text, so a source label containing markup characters is shown as typed.
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setMaximumWidth(HUDMetrics::textLength(*this, m_detail->font(), kDetailWidth));
    layout->addWidget(m_detail);
    m_choose = new QPushButton(QStringLiteral("Choose Source"), this);
    m_choose->setObjectName(QStringLiteral("chooseSourceButton"));
    m_choose->setFocusPolicy(Qt::NoFocus);
    m_choose->setFont(rendivoFont(RendivoTextStyle::caption2, font()));
    connect(m_choose, &QPushButton::clicked, this, &HUDSourceBanner::chooseSourceRequested);
    layout->addWidget(m_choose);

    const auto refreshAll = [this] { refresh(); };
    connect(&m_coordinator, &CoordinatorProperties::sourceUnavailableChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::sceneSourceUnavailableChanged, this, refreshAll);
    connect(&m_model, &HUDModel::isCollapsedChanged, this, refreshAll);
    refresh();
}

bool HUDSourceBanner::isWanted() const {
    return !m_model.isCollapsed() &&
           (m_coordinator.sourceUnavailable() || m_coordinator.sceneSourceUnavailable().has_value());
}

void HUDSourceBanner::refresh() {
    const bool lost = m_coordinator.sourceUnavailable();
    m_title->setText(lost ? QStringLiteral("Capture source unavailable") : QStringLiteral("Scene source unavailable"));
    const auto& sceneSource = m_coordinator.sceneSourceUnavailable();
    // The detail only belongs to a missing scene source, and a lost capture source takes
    // precedence: with both true, the title is the capture one and no detail is shown.
    const bool detailed = !lost && sceneSource.has_value();
    m_detail->setVisible(detailed);
    const QString detail = detailed ? *sceneSource : QString();
    // Elided at the end to 140 px; the full label stays in the tooltip.
    m_detail->setText(m_detail->fontMetrics().elidedText(detail, Qt::ElideRight, kDetailWidth));
    m_detail->setToolTip(detail);
    RendivoPalette::setTextColor(m_detail, RendivoPalette::secondaryText(this));
    const bool wanted = isWanted();
    // When isHidden() equals wanted, the visibility is out of step (for example hidden while
    // wanted), so only then is it flipped and wantedChanged sent; repeated refreshes with no
    // change emit nothing.
    if (isHidden() == wanted) {
        setVisible(wanted);
        emit wantedChanged();
    }
}

void HUDSourceBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    HUDSurface::paintSurface(painter, QRectF(rect()), 9);
}

}  // namespace rendivo

#include "moc_HUDSourceBanner.cpp"
