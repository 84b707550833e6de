/*
 * Builds the popover content for a cluster of capture-source changes. SourceChangeDetails holds a
 * heading and a column of SourceChangeRow widgets separated by horizontal dividers. Each row shows
 * one change's title, time, window title and kind, and lets the user rename it or jump to it. Rows
 * reach the model only through EditorModel: edits call renameSourceChange, and "Go to" starts a
 * seek and then calls the shared dismiss callback. setCluster compares change ids in order; when
 * they match, each row is updated in place and keeps its field text, and any difference deletes
 * and rebuilds every row.
 */
#include "editor_ui/SourceChangeDetails.h"

#include "app/FieldStartKeeper.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/TimelineGestures.h"
#include "model/TimeText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kDetailsRowSpacing = 6;
constexpr int kDetailsPadding = 12;
constexpr int kDetailsSpacing = 10;

// The font is derived from the parent's font, so a parent is required.
QLabel* styledLabel(RendivoTextStyle style, QColor color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(rendivoFont(style, parent->font()));
    RendivoPalette::setTextColor(label, color);
    return label;
}

// A non-empty application name wins, then a non-empty window title, and only then the change's
// generic label.
QString titleOf(const CaptureSourceChange& change) {
    if (change.applicationName && !change.applicationName->isEmpty())
        return *change.applicationName;
    if (change.windowTitle && !change.windowTitle->isEmpty())
        return *change.windowTitle;
    return change.label();
}

}  // namespace

SourceChangeRow::SourceChangeRow(EditorModel& editor, const CaptureSourceChange& change,
                                 std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_change(change), m_dismiss(std::move(dismiss)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kDetailsRowSpacing);

    auto* top = new QHBoxLayout;
    m_title = styledLabel(RendivoTextStyle::headline, RendivoPalette::primaryText(this), this);
    m_time = styledLabel(RendivoTextStyle::caption, RendivoPalette::secondaryText(this), this);
    top->addWidget(m_title, 0, Qt::AlignBaseline);
    top->addStretch(1);
    top->addWidget(m_time, 0, Qt::AlignBaseline);
    column->addLayout(top);

    m_windowTitle = styledLabel(RendivoTextStyle::caption, RendivoPalette::secondaryText(this), this);
    m_windowTitle->setWordWrap(true);
    // Wrapped window titles are clipped to two lines of height.
    m_windowTitle->setMaximumHeight(2 * m_windowTitle->fontMetrics().lineSpacing());
    column->addWidget(m_windowTitle);
    m_kind = styledLabel(RendivoTextStyle::caption2, RendivoPalette::tertiaryText(this), this);
    column->addWidget(m_kind);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(kDetailsRowSpacing);
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Display name"));
    m_name->setAccessibleName(QStringLiteral("Display name"));
    m_name->setClearButtonEnabled(false);
    FieldStartKeeper::attach(*m_name);
    m_goTo = new QPushButton(QStringLiteral("Go to"), this);
    m_goTo->setAccessibleName(QStringLiteral("Go to"));
    controls->addWidget(m_name, 1);
    controls->addWidget(m_goTo);
    column->addLayout(controls);

    // The field starts from the stored name, before it is listened to.
    m_name->setText(change.displayName.value_or(QString()));
    // An edit renames only when the text differs from the stored name, so typing back the current
    // name sends nothing.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_change.displayName.value_or(QString()))
            m_editor.renameSourceChange(m_change.id, text);
    });
    // Return renames unconditionally, even when the text equals the stored name.
    connect(m_name, &QLineEdit::returnPressed, this,
            [this] { m_editor.renameSourceChange(m_change.id, m_name->text()); });
    connect(m_goTo, &QPushButton::clicked, this, [this] {
        TimelineGestures::startSeek(m_editor, m_change.t);
        // The seek runs first, while m_change is still in use, and the dismiss callback, which may
        // close the popover, runs last.
        if (m_dismiss)
            m_dismiss();
    });
    showChange();
}

void SourceChangeRow::setChange(const CaptureSourceChange& change) {
    m_change = change;
    // Only the labels are refreshed; the name field is left alone so text being typed survives a
    // model update.
    showChange();
}

void SourceChangeRow::showChange() {
    m_title->setText(titleOf(m_change));
    m_time->setText(formatTime(m_change.t));
    m_windowTitle->setVisible(hasApplicationAndTitle(m_change));
    m_windowTitle->setText(m_change.windowTitle.value_or(QString()));
    // A window change of 1920 by 1080 reads "Window · 1920 × 1080"; every kind other than window
    // reads "Display".
    m_kind->setText((m_change.kind == CaptureSourceKind::window ? QStringLiteral("Window") : QStringLiteral("Display")) +
                    QStringLiteral(" · %1 × %2").arg(m_change.pixelWidth).arg(m_change.pixelHeight));
}

SourceChangeDetails::SourceChangeDetails(EditorModel& editor, const SourceMarkerCluster& cluster,
                                         std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_cluster(cluster), m_dismiss(std::move(dismiss)) {
    setFixedWidth(kWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kDetailsPadding, kDetailsPadding, kDetailsPadding, kDetailsPadding);
    m_column->setSpacing(kDetailsSpacing);
    m_heading = styledLabel(RendivoTextStyle::caption, RendivoPalette::secondaryText(this), this);
    m_column->addWidget(m_heading);
    buildRows();
}

void SourceChangeDetails::setCluster(const SourceMarkerCluster& cluster) {
    // Changes count as the same only when the counts match and the ids match pairwise in order, so
    // a reordered cluster rebuilds.
    bool sameChanges = cluster.changes.size() == m_cluster.changes.size();
    for (std::size_t i = 0; sameChanges && i < cluster.changes.size(); ++i)
        sameChanges = cluster.changes[i].id == m_cluster.changes[i].id;
    // The cluster is stored before any rebuild, because buildRows reads m_cluster.
    m_cluster = cluster;
    if (!sameChanges) {
        buildRows();
        return;
    }
    // Here the row count equals the cluster's change count, since the rows were built from a
    // cluster with the same ids.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChange(cluster.changes[i]);
}

void SourceChangeDetails::buildRows() {
    // Old dividers and rows are deleted outright; a deleted widget leaves its layout, so the
    // column then holds only the heading.
    for (QWidget* widget : m_dividers)
        delete widget;
    for (SourceChangeRow* row : m_rows)
        delete row;
    m_dividers.clear();
    m_rows.clear();
    const std::size_t count = m_cluster.changes.size();
    // One change gives "Source changed", three give "3 source changes"; an empty cluster gives "0
    // source changes" and no rows.
    m_heading->setText(count == 1 ? QStringLiteral("Source changed") : QStringLiteral("%1 source changes").arg(count));
    for (const CaptureSourceChange& change : m_cluster.changes) {
        // The divider goes before each row except the first.
        if (!m_rows.empty()) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            m_column->addWidget(divider);
            m_dividers.push_back(divider);
        }
        // Every row receives a copy of the same dismiss callback.
        auto* row = new SourceChangeRow(m_editor, change, m_dismiss, this);
        m_column->addWidget(row);
        m_rows.push_back(row);
    }
}

}  // namespace rendivo

#include "moc_SourceChangeDetails.cpp"
