/*
 * Builds the annotations inspector group: toggles and a pointer-style picker that write the
 * project's annotation settings, one row per annotation item, a detail editor for the selected
 * item, and a list of clear events. Model signals drive the show* methods. projectChanged
 * refreshes settings, rows and detail. annotationsChanged redoes everything through showDocument.
 * annotationItemChanged updates a single row through showItem. A selection change reloads the
 * edited text before showSelection and showDetail run. Rows live in m_rows keyed by id, while
 * m_rowOrder holds the document order, and rows are reused across rebuilds. Text typed in the
 * detail editor is written back only to the item it was loaded from (m_textItem).
 */
#include "editor_ui/AnnotationsInspectorGroup.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AnnotationDetailEditor.h"
#include "editor_ui/AnnotationItemRow.h"
#include "editor_ui/InspectorControls.h"
#include "editor_ui/TimelineGestures.h"
#include "model/AnnotationPresets.h"
#include "model/TimeText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace rendivo {

namespace {

// Layout spacing and padding in pixels: between list rows, inside the pointer row, above the
// clears heading, and inside each clear row.
constexpr int kRowsSpacing = 2;
constexpr int kPointerRowSpacing = 8;
constexpr int kHeadingTopPadding = 4;
constexpr int kClearRowSpacing = 6;

// Wraps the presets' label lookup in a plain function whose address is handed to makeOptions
// below.
QString pointerLabel(const PointerStyle& style) { return AnnotationPresets::pointerStyleLabel(style); }

// Rows leave the layout at once and are deleted once the click that
// removed them has been handled.
void discardWidget(QWidget* widget) {
    // Hiding first makes the widget vanish at once. Removing it from the layout stops the layout
    // reserving its space before deleteLater runs.
    widget->hide();
    // A parent without a layout is skipped, so removeWidget is never called through a null layout.
    if (widget->parentWidget() && widget->parentWidget()->layout())
        widget->parentWidget()->layout()->removeWidget(widget);
    widget->deleteLater();
}

// Every reason other than sourceSwitch is shown as "manual".
QString clearReason(LiveAnnotationClear::Reason reason) {
    return reason == LiveAnnotationClear::Reason::sourceSwitch ? QStringLiteral("source switch")
                                                               : QStringLiteral("manual");
}

}  // namespace

// Widgets are added in the order they appear in the group. The detail editor is later inserted
// just after m_itemList, so the item list's index is its anchor.
AnnotationsInspectorGroup::AnnotationsInspectorGroup(EditorModel& editor, QWidget* parent)
    : InspectorGroup(QStringLiteral("Annotations"), QString(), true, parent), m_editor(editor) {
    setObjectName(QStringLiteral("annotationsGroup"));
    QVBoxLayout* content = contentLayout();
    // A view shown in the content lays the content out before the group has
    // grown to hold it; at its least the content is never squeezed, which
    // would resize every row of a long list and back again.
    content->setSizeConstraint(QLayout::SetMinimumSize);
    // The group and its content draw nothing themselves, and their views
    // stay where they were when they grow or shrink at the bottom: a resize
    // need not repaint the whole visible list.
    setAttribute(Qt::WA_StaticContents);
    this->content()->setAttribute(Qt::WA_StaticContents);

    // Sits at the top of the group and stays hidden until showSaveError finds an error.
    m_saveError = new Note(QString(), this->content());
    RendivoPalette::setTextColor(m_saveError, RendivoPalette::warning(this));
    m_saveError->hide();
    content->addWidget(m_saveError);

    m_showAnnotations = makeInspectorToggle(QStringLiteral("Show annotations"), this->content());
    // Qt emits toggled for programmatic changes too, which is why showSettings sets these boxes
    // through setCheckedQuietly rather than setChecked.
    connect(m_showAnnotations, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.modifyProject([on](RecordingProject& p) { p.edit.annotations.enabled = on; });
    });
    content->addWidget(m_showAnnotations);

    auto* pointerRow = new QHBoxLayout;
    pointerRow->setSpacing(kPointerRowSpacing);
    m_showPointer = makeInspectorToggle(QStringLiteral("Show pointer"), this->content());
    connect(m_showPointer, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.modifyProject([on](RecordingProject& p) { p.edit.annotations.showPointer = on; });
    });
    m_pointerStyle = new RendivoSegmentedControl(this->content());
    m_pointerStyle->setAccessibleName(QStringLiteral("Pointer style"));
    // One option per entry of AnnotationPresets::pointerStyles, in that order, each labelled
    // through pointerLabel.
    QList<PointerStyle> styles;
    for (const auto& info : AnnotationPresets::pointerStyles)
        styles.append(info.style);
    m_pointerStyle->setOptions(RendivoSegmentedControl::makeOptions<PointerStyle>(styles, &pointerLabel));
    // At least kPointerPickerWidth (110) wide, wider only when the labels' size hint needs it. The
    // fixed width leaves all spare room in the row to the stretch.
    m_pointerStyle->setFixedWidth(std::max(kPointerPickerWidth, m_pointerStyle->sizeHint().width()));
    connect(m_pointerStyle, &RendivoSegmentedControl::activated, this, [this](const QVariant& value) {
        // The variant carries a PointerStyle, the same type showSettings stores with
        // QVariant::fromValue.
        const auto style = value.value<PointerStyle>();
        m_editor.modifyProject([style](RecordingProject& p) { p.edit.annotations.pointerStyle = style; });
    });
    // Toggle on the left, picker pushed to the right edge by the stretch between them.
    pointerRow->addWidget(m_showPointer, 0, Qt::AlignVCenter);
    pointerRow->addStretch(1);
    pointerRow->addWidget(m_pointerStyle, 0, Qt::AlignVCenter);
    content->addLayout(pointerRow);

    m_clearOnSwitch = makeInspectorToggle(QStringLiteral("Clear annotations on source switch"), this->content());
    m_clearOnSwitch->setToolTip(
        QStringLiteral("Recorded switches already logged clear events; this applies to future recordings."));
    connect(m_clearOnSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.modifyProject([on](RecordingProject& p) { p.edit.annotations.clearOnSourceSwitch = on; });
    });
    content->addWidget(m_clearOnSwitch);

    m_clearAtPlayhead = makeTextButton(QStringLiteral("Clear at playhead"), RendivoTextStyle::callout, this->content());
    m_clearAtPlayhead->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_clearAtPlayhead->setIcon(secondarySymbolIcon(QStringLiteral("trash"), kSmallSymbolSide, this));
    // The button passes no time; the model decides where the clear goes.
    connect(m_clearAtPlayhead, &QToolButton::clicked, this, [this] { m_editor.addAnnotationClear(); });
    content->addWidget(m_clearAtPlayhead, 0, Qt::AlignLeft);

    // Holds only the item rows; m_itemLayout keeps them in m_rowOrder's order.
    m_itemList = new QWidget(this->content());
    m_itemLayout = new QVBoxLayout(m_itemList);
    m_itemLayout->setContentsMargins(0, 0, 0, 0);
    m_itemLayout->setSpacing(kRowsSpacing);
    // The list keeps its own height whatever room the group is given, so
    // that a change around it (the detail editor replaced, shown or hidden)
    // does not move every row of a long list.
    m_itemList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content->addWidget(m_itemList);

    // Heading and clear list are both hidden by showClears while the document has no clears.
    m_clearsHeading = makeStyledLabel(QStringLiteral("Clear events"), RendivoTextStyle::caption,
                                      RendivoPalette::secondaryText(this), this->content());
    m_clearsHeading->setFont(rendivoFont(RendivoTextStyle::caption, font(), QFont::DemiBold));
    m_clearsHeading->setContentsMargins(0, kHeadingTopPadding, 0, 0);
    content->addWidget(m_clearsHeading);
    m_clearList = new QWidget(this->content());
    m_clearLayout = new QVBoxLayout(m_clearList);
    m_clearLayout->setContentsMargins(0, 0, 0, 0);
    m_clearLayout->setSpacing(kRowsSpacing);
    content->addWidget(m_clearList);

    connect(&editor, &EditorModel::projectChanged, this, [this] {
        showSettings();
        showItems();  // source names follow the project's sources
        showDetail();  // the time sliders follow the duration
    });
    // A whole-document change goes through showDocument: subtitle, rows, clears and detail
    // together.
    connect(&editor, &EditorModel::annotationsChanged, this, &AnnotationsInspectorGroup::showDocument);
    // A single edited item only touches its row, plus the detail editor when that item is
    // selected.
    connect(&editor, &EditorModel::annotationItemChanged, this, &AnnotationsInspectorGroup::showItem);
    connect(&editor, &EditorModel::selectedAnnotationIDChanged, this, [this] {
        // The text follows the selection however it changed.
        const auto& document = m_editor.annotations();
        const auto& id = m_editor.selectedAnnotationID();
        // No document, no selected id, or an id with no matching item all give no selection. The
        // text is then emptied and m_textItem cleared, so keystrokes write nowhere until an item
        // is selected again.
        const auto selected = document && id ? document->item(*id) : std::nullopt;
        m_text = selected ? selected->text.value_or(QString()) : QString();
        m_textItem = selected ? std::optional<QUuid>(selected->id) : std::nullopt;
        showSelection();
        showDetail();
    });
    connect(&editor, &EditorModel::annotationSaveErrorChanged, this, &AnnotationsInspectorGroup::showSaveError);

    // Mirrors the selection handler so that an item already selected when the group is built shows
    // its text from the start.
    if (const auto& id = editor.selectedAnnotationID(); id && editor.annotations())
        if (const auto selected = editor.annotations()->item(*id)) {
            m_text = selected->text.value_or(QString());
            m_textItem = selected->id;
        }
    showSettings();
    showDocument();
    showSaveError();
}

// m_rows.at does not miss here: showItems pushes an id into m_rowOrder only alongside a row in the
// same map that becomes m_rows.
std::vector<AnnotationItemRow*> AnnotationsInspectorGroup::rows() const {
    std::vector<AnnotationItemRow*> ordered;
    ordered.reserve(m_rowOrder.size());
    for (const QUuid& id : m_rowOrder)
        ordered.push_back(m_rows.at(id));
    return ordered;
}

// Null for an id with no row, including a repeated id's later items and ids not yet listed.
AnnotationItemRow* AnnotationsInspectorGroup::row(QUuid id) const {
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second;
}

// The pointer style picker is greyed out while the pointer is not shown.
void AnnotationsInspectorGroup::showSettings() {
    const AnnotationSettings& settings = m_editor.project().edit.annotations;
    setCheckedQuietly(m_showAnnotations, settings.enabled);
    setCheckedQuietly(m_showPointer, settings.showPointer);
    setCheckedQuietly(m_clearOnSwitch, settings.clearOnSourceSwitch);
    m_pointerStyle->setSelection(QVariant::fromValue(settings.pointerStyle));
    m_pointerStyle->setEnabled(settings.showPointer);
}

void AnnotationsInspectorGroup::showDocument() {
    const auto& document = m_editor.annotations();
    // The subtitle is the item count, "0" when there is no document.
    setSubtitle(QString::number(document ? qsizetype(document->items.size()) : 0));
    showItems();
    showClears();
    showDetail();
}

// A label appears only when the project has two or more sources and the item names one. With one
// source, no source id, or an id absent from the project's sources, the result is empty.
std::optional<QString> AnnotationsInspectorGroup::sourceLabel(const LiveAnnotationItem& item) const {
    const auto& sources = m_editor.project().sources;
    if (sources.size() < 2 || !item.sourceID)
        return std::nullopt;
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const CaptureSourceChange& change) { return change.id == *item.sourceID; });
    if (found == sources.end())
        return std::nullopt;
    return found->label();
}

// Reuses rows by id. Example: rows [A, B, C] and document [C, A, D]. C moves to index 0, A goes to
// 1, D is created at 2, and B is left in m_rows and discarded.
void AnnotationsInspectorGroup::showItems() {
    const auto& document = m_editor.annotations();
    // Gives the reference something to bind to when there is no document, so an absent document
    // lists no rows.
    static const std::vector<LiveAnnotationItem> kNone;
    const std::vector<LiveAnnotationItem>& items = document ? document->items : kNone;
    const auto& selected = m_editor.selectedAnnotationID();

    // Compares ids position by position. If the document repeats an id, m_rowOrder holds fewer
    // entries than items, so the sizes differ and the slower path runs.
    const bool sameOrder = items.size() == m_rowOrder.size() &&
                           std::equal(items.begin(), items.end(), m_rowOrder.begin(),
                                      [](const LiveAnnotationItem& item, const QUuid& id) { return item.id == id; });
    if (sameOrder) {
        // The common change: one mark edited. Rows show only what differs.
        for (const LiveAnnotationItem& item : items)
            m_rows.at(item.id)->setItem(item, sourceLabel(item));
        return;
    }

    std::map<QUuid, AnnotationItemRow*> kept;
    m_rowOrder.clear();
    int index = 0;
    for (const LiveAnnotationItem& item : items) {
        AnnotationItemRow* itemRow = nullptr;
        // A reused row is erased from m_rows, so whatever remains there after the loop is exactly
        // the rows the document no longer lists.
        if (const auto found = m_rows.find(item.id); found != m_rows.end() && !kept.count(item.id)) {
            itemRow = found->second;
            m_rows.erase(found);
            itemRow->setItem(item, sourceLabel(item));
        } else if (kept.count(item.id)) {
            continue;  // a repeated id is listed once, as the document's lookups see it
        } else {
            // A new row gets its selected state at creation, from the model's current selection.
            itemRow = new AnnotationItemRow(item, sourceLabel(item), selected == item.id, m_itemList);
            const QUuid id = item.id;
            // clicked reads itemRow->item() at click time and so gets the row's latest item.
            // deleteRequested uses the id captured here, which stays fixed for the row's life.
            connect(itemRow, &AnnotationItemRow::clicked, this, [this, itemRow] { selectRow(itemRow->item()); });
            connect(itemRow, &AnnotationItemRow::deleteRequested, this, [this, id] { m_editor.deleteAnnotation(id); });
        }
        // Moves a reused row to its document position. For a new row, not yet in the layout, the
        // removal has no effect.
        m_itemLayout->removeWidget(itemRow);
        m_itemLayout->insertWidget(index++, itemRow);
        kept.emplace(item.id, itemRow);
        m_rowOrder.push_back(item.id);
    }
    // Rows left behind belong to items no longer in the document.
    for (auto& [id, gone] : m_rows)
        discardWidget(gone);
    m_rows = std::move(kept);
    // Forgetting the recorded selection makes showSelection skip its early return and mark the
    // selected row again.
    m_selectedRow.reset();
    showSelection();
}

void AnnotationsInspectorGroup::showItem(QUuid id) {
    const auto& document = m_editor.annotations();
    // A repeated id is listed once, by its first item: the one replaced.
    if (AnnotationItemRow* itemRow = row(id); itemRow && document)
        if (const auto item = document->item(id))
            itemRow->setItem(*item, sourceLabel(*item));
    // Only the selected item's change reaches the detail editor.
    if (m_editor.selectedAnnotationID() == id)
        showDetail();
}

// Returns early when the selection is unchanged and its row already shows it. Otherwise only two
// rows are touched: a move from A to B deselects A's row and selects B's.
void AnnotationsInspectorGroup::showSelection() {
    const auto& selected = m_editor.selectedAnnotationID();
    if (m_selectedRow == selected && (!selected || (row(*selected) && row(*selected)->isSelected())))
        return;
    if (m_selectedRow)
        if (AnnotationItemRow* previous = row(*m_selectedRow))
            previous->setSelected(false);
    m_selectedRow = selected;
    if (selected)
        if (AnnotationItemRow* current = row(*selected))
            current->setSelected(true);
}

// Keeps one editor while the same item stays selected and rebuilds it with the item's fresh
// values. It discards the editor when the selection moves to another item or to none, then creates
// a new one right below the item list.
void AnnotationsInspectorGroup::showDetail() {
    const auto& document = m_editor.annotations();
    const auto& id = m_editor.selectedAnnotationID();
    const auto selected = document && id ? document->item(*id) : std::nullopt;
    if (m_detail && (!selected || m_detail->item().id != selected->id)) {
        discardWidget(m_detail);
        m_detail = nullptr;
    }
    if (!selected)
        return;
    if (m_detail) {
        m_detail->rebuild(*selected);
    } else {
        m_detail = new AnnotationDetailEditor(m_editor, *selected, content());
        connect(m_detail, &AnnotationDetailEditor::textEdited, this, &AnnotationsInspectorGroup::editText);
        contentLayout()->insertWidget(contentLayout()->indexOf(m_itemList) + 1, m_detail);
        // Shown now rather than when the layout gets to it, so the group is
        // laid out once with the editor in place.
        m_detail->show();
    }
    // The field shows the text being edited; while typing it already does.
    if (QLineEdit* field = m_detail->textField(); field && field->text() != m_text)
        field->setText(m_text);
}

// Shows or hides the clears section on every call, but rebuilds the rows only when the clear list
// differs from m_clearsShown.
void AnnotationsInspectorGroup::showClears() {
    const auto& document = m_editor.annotations();
    // A copy, so it can be stored in m_clearsShown after the comparison.
    const std::vector<LiveAnnotationClear> clears = document ? document->clears : std::vector<LiveAnnotationClear>{};
    m_clearsHeading->setVisible(!clears.empty());
    m_clearList->setVisible(!clears.empty());
    if (clears == m_clearsShown)
        return;
    m_clearsShown = clears;
    // Emptied before the rows go, so clearRows never hands out buttons from rows being deleted.
    m_clearButtons.clear();
    while (QLayoutItem* item = m_clearLayout->takeAt(0)) {
        if (item->widget())
            discardWidget(item->widget());
        // Deletes only the layout item; its widget was handed to discardWidget.
        delete item;
    }
    for (const LiveAnnotationClear& clear : clears) {
        auto* clearRow = new QWidget(m_clearList);
        auto* layout = new QHBoxLayout(clearRow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kClearRowSpacing);
        layout->addWidget(makeSymbolLabel(QStringLiteral("trash"), kMiniSymbolSide,
                                          RendivoPalette::secondaryText(this), clearRow));
        // The label is the formatted time, two spaces, then "source switch" or "manual".
        auto* seek = makeTextButton(formatTime(clear.t) + QStringLiteral("  ") + clearReason(clear.reason),
                                    RendivoTextStyle::caption, clearRow);
        // The time and id are copied into the lambdas, so each button keeps its own clear after
        // the list changes.
        const double t = clear.t;
        connect(seek, &QToolButton::clicked, this, [this, t] { TimelineGestures::startSeek(m_editor, t); });
        auto* remove = makeSymbolButton(QStringLiteral("xmark"), QStringLiteral("Remove clear"), kMiniSymbolSide,
                                        SymbolRole::destructive, clearRow);
        remove->setToolTip(QStringLiteral("Remove this clear (the drawings come back)"));
        const QUuid id = clear.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { m_editor.removeAnnotationClear(id); });
        layout->addWidget(seek);
        layout->addStretch(1);
        layout->addWidget(remove);
        m_clearLayout->addWidget(clearRow);
        m_clearButtons.emplace_back(seek, remove);
    }
}

void AnnotationsInspectorGroup::showSaveError() {
    const auto& error = m_editor.annotationSaveError();
    // Hidden, with empty text, whenever the model reports no error.
    m_saveError->setText(error ? QStringLiteral("Annotations could not be saved: ") + *error : QString());
    m_saveError->setVisible(error.has_value());
}

// Clicking the selected row deselects it; any other row becomes selected. Either way the playhead
// seeks just past the item, e.g. an item at t = 12.0 seeks to 12.05 (kSelectSeekOffset 0.05).
void AnnotationsInspectorGroup::selectRow(LiveAnnotationItem item) {
    const bool wasSelected = m_editor.selectedAnnotationID() == item.id;
    m_editor.setSelectedAnnotationID(wasSelected ? std::nullopt : std::optional<QUuid>(item.id));
    TimelineGestures::startSeek(m_editor, item.t + kSelectSeekOffset);
}

void AnnotationsInspectorGroup::editText(const QString& text) {
    // Always recorded, so showDetail can restore it into a field rebuilt for the same item.
    m_text = text;
    // Writes only while the detail editor shows the item the text was loaded from. A keystroke
    // arriving after the selection has moved is not written into another item.
    if (!m_detail || !m_textItem || m_detail->item().id != *m_textItem)
        return;
    // Starts from the editor's current item, so only the text differs from what the editor shows.
    LiveAnnotationItem changed = m_detail->item();
    changed.text = text;
    m_editor.updateAnnotationItem(changed);
}

}  // namespace rendivo

#include "moc_AnnotationsInspectorGroup.cpp"
