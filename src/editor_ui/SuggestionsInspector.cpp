/*
 * Builds the suggestions tab: a header with a note, a spinner and a re-run button; an empty state;
 * one collapsible group per kind that has non-ignored suggestions; and an Ignored group at the
 * end. showProject runs on every project or analysis change. It splits the suggestions into
 * ignored ones and ones grouped by kind, then updates each group in place through showKind.
 * Existing SuggestionRow widgets are kept and matched by id, so a chapter field being typed into
 * stays put. Rows and groups that go away pass through discard, because one of them may be the
 * sender of the click that removed it.
 */
#include "editor_ui/SuggestionsInspector.h"

#include "app/FieldStartKeeper.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorView.h"
#include "editor_ui/SuggestionTexts.h"
#include "editor_ui/TimelineGestures.h"
#include "model/TimeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kRowPadding = 6;
constexpr int kSuggestionRowSpacing = 4;
constexpr int kActionSpacing = 10;
constexpr int kSpinnerSize = 16;
constexpr double kPreviewPadding = 1.0;

// The same look as the banner buttons, but with a chosen text style; the colour travels through
// the palette's ButtonText role.
QToolButton* flatButton(const QString& text, const QColor& color, RendivoTextStyle style, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setFont(rendivoFont(style, parent->font()));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
    return button;
}

// A small plain-text label in the secondary colour, used for details, "Applied" and the ignored
// lines.
QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rendivoFont(RendivoTextStyle::caption, parent->font()));
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(parent));
    return label;
}

// Rows may be removed by what their own button did: they leave the layout
// at once and are deleted once the click has been handled.
void discard(QWidget* widget) {
    // Hiding first keeps the widget off screen for the rest of the event. deleteLater defers
    // deletion to the event loop, so a clicked handler that led here still returns into a live
    // object.
    widget->hide();
    if (widget->parentWidget() && widget->parentWidget()->layout())
        widget->parentWidget()->layout()->removeWidget(widget);
    widget->deleteLater();
}

void applyAll(EditorModel& editor, SuggestionKind kind) {
    // The list is taken once: applying changes what is pending.
    const std::vector<EditSuggestion> pending = editor.pendingSuggestionsOfKind(kind);
    for (const EditSuggestion& suggestion : pending)
        editor.applySuggestion(suggestion.id);
}

}  // namespace

SuggestionRow::SuggestionRow(EditorModel& editor, const EditSuggestion& suggestion, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_suggestion(suggestion) {
    setObjectName(QStringLiteral("suggestionRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    column->setSpacing(kSuggestionRowSpacing);

    auto* titleLine = new QHBoxLayout;
    const QFont titleFont = rendivoFont(RendivoTextStyle::callout, font(), QFont::Medium);
    // Chapter suggestions get an editable title field; every other kind shows its title as a
    // read-only label.
    if (suggestion.kind == SuggestionKind::suggestedChapter) {
        m_field = new QLineEdit(this);
        m_field->setPlaceholderText(QStringLiteral("Chapter title"));
        m_field->setAccessibleName(QStringLiteral("Chapter title"));
        m_field->setFont(titleFont);
        m_field->setFrame(false);
        // Filling the field is not an edit: only typing stores a title.
        m_field->setText(suggestion.chapterTitle.value_or(suggestion.title));
        FieldStartKeeper::attach(*m_field);
        connect(m_field, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_editor.setSuggestedChapterTitle(m_suggestion.id, text); });
        titleLine->addWidget(m_field, 1, Qt::AlignBaseline);
    } else {
        m_title = new QLabel(this);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(titleFont);
        m_title->setWordWrap(true);
        // Caps the label at two lines of its font, so a longer title is clipped instead of making
        // the row taller.
        m_title->setMaximumHeight(2 * m_title->fontMetrics().lineSpacing());
        titleLine->addWidget(m_title, 1, Qt::AlignBaseline);
    }
    m_time = flatButton(QString(), RendivoPalette::secondaryText(this), RendivoTextStyle::caption, this);
    m_time->setFont(equalDigitsFont(m_time->font()));
    titleLine->addWidget(m_time, 0, Qt::AlignBaseline);
    column->addLayout(titleLine);

    m_detail = captionLabel(QString(), this);
    m_detail->setWordWrap(true);
    m_detail->setMaximumHeight(2 * m_detail->fontMetrics().lineSpacing());
    column->addWidget(m_detail);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionSpacing);
    const QColor secondary = RendivoPalette::secondaryText(this);
    auto* preview = flatButton(QStringLiteral("Preview"), secondary, RendivoTextStyle::callout, this);
    // The "Applied" indicator, a checkmark with a caption, which setSuggestion shows once the
    // suggestion is applied.
    m_applied = new QWidget(this);
    auto* appliedRow = new QHBoxLayout(m_applied);
    appliedRow->setContentsMargins(0, 0, 0, 0);
    appliedRow->setSpacing(3);
    auto* check = new QLabel(m_applied);
    check->setPixmap(RendivoSymbols::pixmap(QStringLiteral("checkmark"), 10, secondary, devicePixelRatioF()));
    check->setProperty("systemImage", QStringLiteral("checkmark"));
    appliedRow->addWidget(check);
    appliedRow->addWidget(captionLabel(QStringLiteral("Applied"), m_applied));
    auto* restore = flatButton(QStringLiteral("Restore"), secondary, RendivoTextStyle::callout, this);
    auto* primary = flatButton(suggestionPrimaryAction(suggestion.kind), RendivoPalette::accent(this),
                               RendivoTextStyle::callout, this);
    auto* keepOriginal = flatButton(QStringLiteral("Keep original"), secondary, RendivoTextStyle::callout, this);
    auto* keepBoth = flatButton(QStringLiteral("Keep both"), secondary, RendivoTextStyle::callout, this);
    auto* ignore = flatButton(QStringLiteral("Ignore"), secondary, RendivoTextStyle::callout, this);
    actions->addWidget(preview);
    actions->addWidget(m_applied);
    for (QToolButton* button : {restore, primary, keepOriginal, keepBoth, ignore})
        actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);
    // These indices are fixed by this order: 0 preview, 1 restore, 2 primary, 3 keep original, 4
    // keep both, 5 ignore. setSuggestion and actionTitles both rely on them.
    m_actions = {preview, restore, primary, keepOriginal, keepBoth, ignore};

    // Each handler reads m_suggestion when clicked, so updates made by setSuggestion reach them
    // without reconnecting.
    connect(m_time, &QToolButton::clicked, this,
            [this] { TimelineGestures::startSeek(m_editor, m_suggestion.start); });
    connect(preview, &QToolButton::clicked, this, [this] {
        // Previews from the start to an end at least half a second later, with one second of
        // padding.
        m_editor.previewRange(m_suggestion.start, suggestionPreviewEnd(m_suggestion), kPreviewPadding);
    });
    connect(restore, &QToolButton::clicked, this, [this] { m_editor.revertSuggestion(m_suggestion); });
    connect(primary, &QToolButton::clicked, this, [this] { m_editor.applySuggestion(m_suggestion.id); });
    connect(keepOriginal, &QToolButton::clicked, this,
            [this] { m_editor.setRetakeDecision(m_suggestion, RetakeMarker::Decision::keepOriginal); });
    connect(keepBoth, &QToolButton::clicked, this,
            [this] { m_editor.setRetakeDecision(m_suggestion, RetakeMarker::Decision::keepBoth); });
    connect(ignore, &QToolButton::clicked, this, [this] { m_editor.ignoreSuggestion(m_suggestion); });

    // The text and visibility setup is shared with later updates.
    setSuggestion(suggestion);
}

void SuggestionRow::setSuggestion(const EditSuggestion& suggestion) {
    m_suggestion = suggestion;
    // Chapter rows have no label, and the field is left untouched here, so an update never
    // overwrites what the user is typing.
    if (m_title)
        m_title->setText(suggestion.title);
    m_time->setText(formatTime(suggestion.start));
    m_time->setAccessibleName(QStringLiteral("Go to ") + m_time->text());
    m_detail->setText(suggestion.detail);
    m_detail->setVisible(!suggestion.detail.isEmpty());
    // An applied row shows Applied and Restore. A pending retake shows its primary action, Keep
    // original and Keep both. Any other unapplied row shows its primary action and Ignore. Preview
    // always stays visible.
    const bool applied = suggestion.status == EditSuggestion::Status::applied;
    const bool retake = suggestion.kind == SuggestionKind::retakeAvailable;
    m_applied->setVisible(applied);
    m_actions[1]->setVisible(applied);
    m_actions[2]->setVisible(!applied);
    m_actions[3]->setVisible(!applied && retake);
    m_actions[4]->setVisible(!applied && retake);
    m_actions[5]->setVisible(!applied && !retake);
}

QStringList SuggestionRow::actionTitles() const {
    QStringList titles;
    for (QToolButton* button : m_actions) {
        // "Applied" is listed just before Restore, matching its place in the layout: an applied
        // row gives Preview, Applied, Restore.
        if (button == m_actions[1] && !m_applied->isHidden())
            titles << QStringLiteral("Applied");
        // Uses isHidden, not isVisible, so the titles are right even while the row itself is off
        // screen.
        if (!button->isHidden())
            titles << button->text();
    }
    return titles;
}

QToolButton* SuggestionRow::action(const QString& text) const {
    // Only visible buttons match; returns null when no visible action carries that text.
    for (QToolButton* button : m_actions)
        if (!button->isHidden() && button->text() == text)
            return button;
    return nullptr;
}

SuggestionsInspector::SuggestionsInspector(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("suggestionsInspector"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(InspectorView::kColumnSpacing);

    auto* header = new QHBoxLayout;
    m_header = new Note(QStringLiteral("Rendivo") + QStringLiteral(" suggests; you decide. Everything can be restored."),
                        this);
    header->addWidget(m_header, 1);
    m_spinner = new BusyIndicator(kSpinnerSize, this);
    m_spinner->setAccessibleName(QStringLiteral("Analysing"));
    header->addWidget(m_spinner);
    m_rerun = new QToolButton(this);
    m_rerun->setIcon(RendivoSymbols::icon(QStringLiteral("arrow.clockwise")));
    m_rerun->setProperty("systemImage", QStringLiteral("arrow.clockwise"));
    m_rerun->setToolTip(QStringLiteral("Re-run analysis"));
    m_rerun->setAccessibleName(QStringLiteral("Re-run analysis"));
    m_rerun->setAutoRaise(true);
    header->addWidget(m_rerun);
    m_column->addLayout(header);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("suggestionsEmptyState"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 8, 0, 8);
    empty->setSpacing(6);
    auto* nothing = new QLabel(QStringLiteral("Nothing to suggest right now."), m_empty);
    nothing->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    empty->addWidget(nothing);
    empty->addWidget(
        new Note(QStringLiteral("Generate captions to unlock restart, repeat, filler and chapter suggestions."), m_empty));
    // The empty state sits at column index 1, right after the header; insertionIndex counts on
    // this.
    m_column->addWidget(m_empty);

    connect(m_rerun, &QToolButton::clicked, this, [this] { m_editor.rerunAnalysis(); });
    connect(&editor, &EditorModel::projectChanged, this, &SuggestionsInspector::showProject);
    connect(&editor, &EditorModel::isAnalyzingChanged, this, &SuggestionsInspector::showProject);
    // Shows the current project at once rather than waiting for the first signal.
    showProject();
}

// Null when the kind currently has no group.
InspectorGroup* SuggestionsInspector::group(SuggestionKind kind) const {
    const auto found = m_groups.find(kind);
    return found == m_groups.end() ? nullptr : found->second.group;
}

QToolButton* SuggestionsInspector::bulkButton(SuggestionKind kind) const {
    const auto found = m_groups.find(kind);
    return found == m_groups.end() ? nullptr : found->second.bulk;
}

SuggestionRow* SuggestionsInspector::row(QUuid id) const {
    // Searches every group, because an id alone does not tell which kind it belongs to.
    for (const auto& [kind, group] : m_groups) {
        const auto found = group.rows.find(id);
        if (found != group.rows.end())
            return found->second;
    }
    return nullptr;
}

void SuggestionsInspector::showProject() {
    const bool analyzing = m_editor.isAnalyzing();
    m_spinner->setVisible(analyzing);
    std::map<SuggestionKind, std::vector<const EditSuggestion*>> byKind;
    std::vector<const EditSuggestion*> ignored;
    // These pointers point into the project's suggestions and are used only within this call.
    for (const EditSuggestion& suggestion : m_editor.project().suggestions) {
        if (suggestion.status == EditSuggestion::Status::ignored)
            ignored.push_back(&suggestion);
        else
            byKind[suggestion.kind].push_back(&suggestion);
    }
    // Every kind is visited, including those with nothing to show, so groups that became empty get
    // removed.
    for (const SuggestionKind kind : suggestionGroupOrder) {
        const auto found = byKind.find(kind);
        showKind(kind, found == byKind.end() ? std::vector<const EditSuggestion*>{} : found->second);
    }
    // The empty state shows only when no group exists and no analysis is running; while one runs,
    // the spinner stands in for it.
    m_empty->setVisible(m_groups.empty() && !analyzing);
    showIgnored(ignored);
}

int SuggestionsInspector::insertionIndex(SuggestionKind kind) const {
    // The header row and the empty state come first, then the groups in
    // the kinds' order (the map's order).
    int index = 2;
    // For example, with groups for longPause and retakeAvailable that both compare below
    // suggestedChapter, a new suggestedChapter group goes to index 2 + 2 = 4.
    for (const auto& [other, group] : m_groups)
        if (other < kind)
            ++index;
    return index;
}

void SuggestionsInspector::showKind(SuggestionKind kind, const std::vector<const EditSuggestion*>& shown) {
    auto found = m_groups.find(kind);
    // A kind with nothing to show loses its whole group, rows included.
    if (shown.empty()) {
        if (found != m_groups.end()) {
            discard(found->second.group);
            m_groups.erase(found);
        }
        return;
    }
    if (found == m_groups.end()) {
        KindGroup made;
        // The bulk button is added to the content first, so the rows start at item 1.
        made.group = new InspectorGroup(suggestionGroupTitle(kind), QString(), true, this);
        made.bulk = flatButton(QString(), RendivoPalette::secondaryText(this), RendivoTextStyle::callout,
                               made.group->content());
        made.group->contentLayout()->addWidget(made.bulk, 0, Qt::AlignLeft);
        connect(made.bulk, &QToolButton::clicked, this, [this, kind] { applyAll(m_editor, kind); });
        m_column->insertWidget(insertionIndex(kind), made.group);
        found = m_groups.emplace(kind, std::move(made)).first;
    }
    KindGroup& group = found->second;
    // Only pending suggestions count; applied rows still show but are not counted.
    const auto pending = std::count_if(shown.begin(), shown.end(), [](const EditSuggestion* s) {
        return s->status == EditSuggestion::Status::pending;
    });
    group.group->setSubtitle(QString::number(pending) + QStringLiteral(" pending"));
    group.bulk->setText(suggestionBulkTitle(kind, pending));
    group.bulk->setAccessibleName(group.bulk->text());
    // For example, 1 pending and 2 applied shows "1 pending" and hides the bulk button.
    group.bulk->setVisible(pending >= 2);

    std::map<QUuid, SuggestionRow*> rows;
    QVBoxLayout* content = group.group->contentLayout();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const EditSuggestion& suggestion = *shown[i];
        SuggestionRow* row = nullptr;
        // Kept rows are moved out of group.rows, so whatever is left there afterwards is exactly
        // the set of rows to discard.
        if (const auto kept = group.rows.find(suggestion.id); kept != group.rows.end()) {
            row = kept->second;
            group.rows.erase(kept);
            // Calls setSuggestion only on a real change, leaving unchanged rows as they are.
            if (!(row->suggestion() == suggestion))
                row->setSuggestion(suggestion);
        } else {
            row = new SuggestionRow(m_editor, suggestion, group.group->content());
        }
        rows.emplace(suggestion.id, row);
        // The bulk button is the content's first item; the rows follow in stored order.
        const int position = int(i) + 1;
        QLayoutItem* item = content->itemAt(position);
        // A row is removed and reinserted only when it is out of place, so a reorder moves only
        // the rows that shifted.
        if (!item || item->widget() != row) {
            content->removeWidget(row);
            content->insertWidget(position, row);
        }
    }
    // Leftover rows belong to suggestions no longer shown under this kind.
    for (const auto& [id, gone] : group.rows)
        discard(gone);
    group.rows = std::move(rows);
}

void SuggestionsInspector::showIgnored(const std::vector<const EditSuggestion*>& ignored) {
    if (ignored.empty()) {
        if (m_ignored) {
            discard(m_ignored);
            m_ignored = nullptr;
        }
        // Clearing the remembered list makes the next non-empty list rebuild its lines.
        m_ignoredShown.clear();
        return;
    }
    // Copied by value, because the comparison and the Restore handlers use them after the
    // project's list has changed.
    std::vector<EditSuggestion> now;
    now.reserve(ignored.size());
    for (const EditSuggestion* suggestion : ignored)
        now.push_back(*suggestion);
    if (!m_ignored) {
        m_ignored = new InspectorGroup(QStringLiteral("Ignored"), QString(), false, this);
        m_ignored->setObjectName(QStringLiteral("ignoredSuggestions"));
        m_column->addWidget(m_ignored);
        // A new group has no lines, so the remembered list is cleared to force the rebuild below.
        m_ignoredShown.clear();
    }
    m_ignored->setSubtitle(QString::number(now.size()));
    // When the list is unchanged, the existing lines and their buttons are kept.
    if (now == m_ignoredShown)
        return;
    QVBoxLayout* content = m_ignored->contentLayout();
    // Empties the content until index 0 holds nothing: widgets go through discard, and other items
    // such as spacers are taken out and deleted.
    while (QLayoutItem* item = content->itemAt(0)) {
        if (item->widget())
            discard(item->widget());
        else
            delete content->takeAt(0);
    }
    for (const EditSuggestion& suggestion : now) {
        auto* line = new QWidget(m_ignored->content());
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        const QString text = suggestionGroupTitle(suggestion.kind) + QStringLiteral(" · ") + formatTime(suggestion.start);
        row->addWidget(captionLabel(text, line));
        row->addStretch(1);
        auto* restore =
            flatButton(QStringLiteral("Restore"), RendivoPalette::secondaryText(this), RendivoTextStyle::caption, line);
        restore->setAccessibleName(QStringLiteral("Restore ") + text);
        row->addWidget(restore);
        // The handler holds its own copy of the suggestion, so it stays valid after the project's
        // suggestions change.
        connect(restore, &QToolButton::clicked, this, [this, suggestion] { m_editor.revertSuggestion(suggestion); });
        content->addWidget(line);
    }
    // Remembered so that an equal list next time skips the rebuild.
    m_ignoredShown = std::move(now);
}

}  // namespace rendivo

#include "moc_SuggestionsInspector.cpp"
