/*
 * Lays out the inspector column: a segmented tab bar over a divider, then a scroll area holding a
 * title with a count badge and the selected tab's inspector. The selected tab lives in the editor
 * model: the bar writes a choice to it, and the model's selectedTabChanged drives showTab, which
 * syncs the bar, sets the title and replaces the content widget with a newly built inspector.
 * projectChanged and each tab switch recount the badge.
 */
#include "editor_ui/InspectorView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioInspector.h"
#include "editor_ui/CaptionsInspector.h"
#include "editor_ui/ChaptersInspector.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/SuggestionsInspector.h"
#include "editor_ui/VideoInspector.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kBadgeSidePadding = 7;
constexpr int kBadgeVerticalPadding = 2;

// The tabs whose inspectors are still to come say what they will hold.
QWidget* makePlaceholder(InspectorTab tab, QWidget* parent) {
    // Reads, for example, "Video settings appear here."
    return new Note(InspectorView::tabTitle(tab) + QStringLiteral(" settings appear here."), parent);
}

}  // namespace

InspectorView::InspectorView(EditorModel& editor, AppModel&, QWidget* parent) : QFrame(parent), m_editor(editor) {
    setObjectName(QStringLiteral("inspector"));
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(kTabBarSidePadding, kTabBarVerticalPadding, kTabBarSidePadding, kTabBarVerticalPadding);
    m_tabBar = new RendivoSegmentedControl(this);
    m_tabBar->setObjectName(QStringLiteral("inspectorTabs"));
    m_tabBar->setAccessibleName(QStringLiteral("Inspector"));
    // One segment per entry of allInspectorTabs, in that order, titled and given a symbol by
    // tabTitle and tabSymbol.
    m_tabBar->setOptions(RendivoSegmentedControl::makeOptions<InspectorTab>(
        QList<InspectorTab>(allInspectorTabs.begin(), allInspectorTabs.end()), &InspectorView::tabTitle,
        &InspectorView::tabSymbol));
    // Each segment is named for assistive technology by its title.
    for (RendivoSegment* segment : m_tabBar->segments())
        segment->setAccessibleName(segment->title());
    bar->addWidget(m_tabBar);
    bar->addStretch(1);
    layout->addLayout(bar);
    layout->addWidget(makeInspectorDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column scrolls to what Tab reaches; as a stop of its own it would
    // take the arrow keys from the editor after any click on the column.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // What the keyboard reaches in the column comes into view, also when
    // Tab comes in from outside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only widgets inside the scrolled page count, so focus moving elsewhere in the window
        // never scrolls the column.
        if (now && m_scroll->widget() && m_scroll->widget()->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now);
    });
    // The page follows the viewport's width and the horizontal bar is off, so the column scrolls
    // only vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(m_scroll);
    page->setObjectName(QStringLiteral("inspectorPage"));
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    m_column->setSpacing(kColumnSpacing);

    auto* header = new QHBoxLayout;
    m_title = new QLabel(page);
    m_title->setObjectName(QStringLiteral("inspectorTitle"));
    m_title->setFont(inspectorTitleFont(font()));
    m_badge = new QLabel(page);
    m_badge->setObjectName(QStringLiteral("inspectorBadge"));
    m_badge->setFont(rendivoFont(RendivoTextStyle::caption, font(), QFont::DemiBold));
    m_badge->setContentsMargins(kBadgeSidePadding, kBadgeVerticalPadding, kBadgeSidePadding, kBadgeVerticalPadding);
    QColor fill = RendivoPalette::accent(this);
    fill.setAlphaF(0.15f);
    // Half the badge's height, which rounds its ends: a 14 px line plus 2 × 2 px padding gives 18
    // px high and a 9 px radius.
    const int radius = (m_badge->fontMetrics().height() + 2 * kBadgeVerticalPadding) / 2;
    m_badge->setStyleSheet(QStringLiteral("QLabel#inspectorBadge { background: %1; border-radius: %2px; }")
                               .arg(fill.name(QColor::HexArgb))
                               .arg(radius));
    // Baseline alignment lines the badge's smaller number up with the title's text.
    header->addWidget(m_title, 0, Qt::AlignBaseline);
    header->addWidget(m_badge, 0, Qt::AlignBaseline);
    header->addStretch(1);
    m_column->addLayout(header);
    m_column->addStretch(1);
    m_scroll->setWidget(page);
    layout->addWidget(m_scroll, 1);

    // The bar does not switch content itself: the choice goes to the model, whose
    // selectedTabChanged signal then calls showTab.
    connect(m_tabBar, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& value) { m_editor.setSelectedTab(value.value<InspectorTab>()); });
    connect(&editor, &EditorModel::selectedTabChanged, this, &InspectorView::showTab);
    connect(&editor, &EditorModel::projectChanged, this, &InspectorView::updateBadge);
    // Builds the first content from the model's current tab.
    showTab();
}

QString InspectorView::tabTitle(InspectorTab tab) {
    switch (tab) {
    case InspectorTab::video: return QStringLiteral("Video");
    case InspectorTab::audio: return QStringLiteral("Audio");
    case InspectorTab::captions: return QStringLiteral("Captions");
    case InspectorTab::suggestions: return QStringLiteral("Suggestions");
    case InspectorTab::chapters: return QStringLiteral("Chapters");
    }
    // A value outside the enumeration's cases gets an empty title.
    return {};
}

QString InspectorView::tabSymbol(InspectorTab tab) {
    switch (tab) {
    case InspectorTab::video: return QStringLiteral("rectangle.on.rectangle");
    case InspectorTab::audio: return QStringLiteral("waveform");
    case InspectorTab::captions: return QStringLiteral("captions.bubble");
    case InspectorTab::suggestions: return QStringLiteral("wand.and.stars");
    case InspectorTab::chapters: return QStringLiteral("bookmark");
    }
    return {};
}

void InspectorView::showTab() {
    const InspectorTab tab = m_editor.selectedTab();
    // Set from the model, so the bar also follows a tab chosen elsewhere.
    m_tabBar->setSelection(QVariant::fromValue(tab));
    m_title->setText(tabTitle(tab));
    // The old inspector leaves the layout and the screen at once and is deleted once control
    // returns to the event loop; every switch builds a fresh inspector, so no widget state of a
    // tab survives leaving it.
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    QWidget* page = m_scroll->widget();
    if (tab == InspectorTab::suggestions)
        m_content = new SuggestionsInspector(m_editor, page);
    else if (tab == InspectorTab::chapters)
        m_content = new ChaptersInspector(m_editor, page);
    else if (tab == InspectorTab::captions)
        m_content = new CaptionsInspector(m_editor, page);
    else if (tab == InspectorTab::audio)
        m_content = new AudioInspector(m_editor, page);
    else if (tab == InspectorTab::video)
        m_content = new VideoInspector(m_editor, page);
    else
        m_content = makePlaceholder(tab, page);
    m_content->setObjectName(QStringLiteral("inspectorTabContent"));
    // Before the closing stretch, so the content stays at the top.
    m_column->insertWidget(m_column->count() - 1, m_content);
    updateBadge();
}

void InspectorView::updateBadge() {
    qsizetype pending = 0;
    // Only the Suggestions tab counts pending suggestions; on any other tab the count is 0 and the
    // badge hides.
    if (m_editor.selectedTab() == InspectorTab::suggestions)
        pending = qsizetype(m_editor.pendingSuggestions().size());
    m_badge->setText(QString::number(pending));
    // Named, for example, "3 pending" for assistive technology.
    m_badge->setAccessibleName(QString::number(pending) + QStringLiteral(" pending"));
    m_badge->setVisible(pending != 0);
}

}  // namespace rendivo

#include "moc_InspectorView.cpp"
