/*
 * Builds the strip of suggestion banners: one analysis row, plus one row per banner kind. Each row
 * is made once in the constructor and is later only shown, hidden or retitled. showBanners runs on
 * every project or analysis change, picks the rows to show and passes the layout's height to
 * resizeTo. resizeTo either sets that height at once or animates toward it, and the animation's
 * values drive setFixedHeight.
 */
#include "editor_ui/SuggestionBanners.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/SuggestionTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kBannerSpacing = 10;
constexpr int kBannerPadding = 2;
constexpr int kBannerSymbolSide = 16;

// A flat text button in the callout font. Its text also serves as its accessible name, and its
// colour is set through the palette's ButtonText role.
QToolButton* bannerButton(const QString& text, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setFont(rendivoFont(RendivoTextStyle::callout, parent->font()));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
    return button;
}

// The kind's position in suggestionBannerKinds, which is also its slot in m_banners; -1 for a kind
// that has no banner.
qsizetype bannerIndex(EditSuggestion::Kind kind) {
    const auto* found = std::find(suggestionBannerKinds.begin(), suggestionBannerKinds.end(), kind);
    return found == suggestionBannerKinds.end() ? -1 : found - suggestionBannerKinds.begin();
}

}  // namespace

SuggestionBanners::SuggestionBanners(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("suggestionBanners"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    m_column->setSpacing(kSpacing);
    m_analysis = makeBanner(QStringLiteral("sparkles"), std::nullopt);
    m_analysis.text->setText(QStringLiteral("Looking for suggestions…"));
    // Slot i of m_banners belongs to suggestionBannerKinds[i]; showBanners and banner() both
    // depend on this.
    for (std::size_t i = 0; i < suggestionBannerKinds.size(); ++i)
        m_banners[i] = makeBanner(suggestionBannerSymbol(suggestionBannerKinds[i]), suggestionBannerKinds[i]);

    m_resize = new QVariantAnimation(this);
    m_resize->setDuration(kResizeMs);
    m_resize->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(value.toInt()); });

    connect(&editor, &EditorModel::projectChanged, this, &SuggestionBanners::showBanners);
    connect(&editor, &EditorModel::isAnalyzingChanged, this, &SuggestionBanners::showBanners);
    // Seeded with the current count, so the first showBanners sees no change in the count and sets
    // the height without animation.
    m_pendingCount = qsizetype(editor.pendingSuggestions().size());
    setFixedHeight(0);
    showBanners();
}

const SuggestionBanners::Banner& SuggestionBanners::banner(EditSuggestion::Kind kind) const {
    const qsizetype index = bannerIndex(kind);
    Q_ASSERT(index >= 0);
    // Where Q_ASSERT compiles to nothing, a kind without a banner falls back to slot 0 instead of
    // indexing at -1.
    return m_banners[std::size_t(std::max<qsizetype>(index, 0))];
}

SuggestionBanners::Banner SuggestionBanners::makeBanner(const QString& symbol,
                                                        std::optional<EditSuggestion::Kind> kind) {
    Banner banner;
    banner.row = new QWidget(this);
    auto* row = new QHBoxLayout(banner.row);
    row->setContentsMargins(0, kBannerPadding, 0, kBannerPadding);
    row->setSpacing(kBannerSpacing);
    auto* icon = new QLabel(banner.row);
    icon->setPixmap(
        RendivoSymbols::pixmap(symbol, kBannerSymbolSide, RendivoPalette::secondaryText(this), devicePixelRatioF()));
    icon->setProperty("systemImage", symbol);
    row->addWidget(icon);
    banner.text = new QLabel(banner.row);
    banner.text->setTextFormat(Qt::PlainText);
    banner.text->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    row->addWidget(banner.text);
    row->addStretch(1);
    if (kind) {
        const EditSuggestion::Kind k = *kind;
        const QColor secondary = RendivoPalette::secondaryText(this);
        banner.review = bannerButton(QStringLiteral("Review"), RendivoPalette::accent(this), banner.row);
        banner.bulk = bannerButton(suggestionBannerBulkTitle(k), secondary, banner.row);
        banner.ignore = bannerButton(QStringLiteral("Ignore"), secondary, banner.row);
        for (QToolButton* button : {banner.review, banner.bulk, banner.ignore})
            row->addWidget(button);
        // Review only switches the inspector to the suggestions tab, and only when that tab is not
        // already selected.
        connect(banner.review, &QToolButton::clicked, this, [this] {
            if (m_editor.selectedTab() != InspectorTab::suggestions)
                m_editor.setSelectedTab(InspectorTab::suggestions);
        });
        connect(banner.bulk, &QToolButton::clicked, this, [this, k] {
            // The list is taken once: applying changes what is pending.
            const std::vector<EditSuggestion> pending = m_editor.pendingSuggestionsOfKind(k);
            for (const EditSuggestion& suggestion : pending)
                m_editor.applySuggestion(suggestion.id);
        });
        connect(banner.ignore, &QToolButton::clicked, this, [this, k] { m_editor.ignoreSuggestionsOfKind(k); });
    }
    // Each row starts hidden and is added to the column in creation order, so the analysis row
    // sits on top and the kinds follow below it.
    banner.row->hide();
    m_column->addWidget(banner.row);
    return banner;
}

void SuggestionBanners::showBanners() {
    // Starts true while the analysis runs, because the analysis row alone keeps the strip open.
    bool any = m_editor.isAnalyzing();
    m_analysis.row->setVisible(any);
    for (std::size_t i = 0; i < suggestionBannerKinds.size(); ++i) {
        const EditSuggestion::Kind kind = suggestionBannerKinds[i];
        // A dismissed kind counts as having nothing pending, so its row hides even when
        // suggestions of that kind remain.
        const std::vector<EditSuggestion> pending =
            m_editor.isBannerDismissed(kind) ? std::vector<EditSuggestion>{} : m_editor.pendingSuggestionsOfKind(kind);
        const bool shown = !pending.empty();
        if (shown)
            m_banners[i].text->setText(suggestionBannerText(kind, pending).value_or(QString()));
        m_banners[i].row->setVisible(shown);
        any = any || shown;
    }
    const int padding = any ? kVerticalPadding : 0;
    m_column->setContentsMargins(kSidePadding, padding, kSidePadding, padding);
    // The vertical padding is dropped along with the rows, so an empty strip reaches exactly 0.
    // The size hint is read after the margins are set, so it includes them.
    const int target = any ? m_column->sizeHint().height() : 0;
    const auto pendingCount = qsizetype(m_editor.pendingSuggestions().size());
    const bool countChanged = pendingCount != m_pendingCount;
    m_pendingCount = pendingCount;
    // Only a change in the total pending count animates, and only while the strip is visible. For
    // example, analysis starting with the same count makes the strip jump straight to its new
    // height.
    resizeTo(target, countChanged && isVisible());
}

void SuggestionBanners::resizeTo(int height, bool animated) {
    // Does nothing when the height is already there or already sliding there. A new target stops
    // the running slide and starts from the current height, so the strip never snaps back.
    if (height == m_target && (m_resize->state() == QAbstractAnimation::Running || this->height() == height))
        return;
    m_target = height;
    m_resize->stop();
    if (!animated) {
        setFixedHeight(height);
        return;
    }
    m_resize->setStartValue(this->height());
    m_resize->setEndValue(height);
    m_resize->start();
}

}  // namespace rendivo

#include "moc_SuggestionBanners.cpp"
