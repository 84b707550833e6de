/*
 * Builds the Chapters tab from the EditorModel's project and sends every edit back through the
 * model. On each projectChanged, showProject matches ChapterRow and RetakeRow widgets to the
 * project's chapters and markers by id through showKeyedRows, then adds, refreshes or removes the
 * script and retakes groups. Each row keeps a copy of its item, which setChapter or setMarker
 * replaces, and its buttons and title field call the model with that copy's id. The script group
 * goes in at a fixed index, so the add button, empty note and chapter list must stay the column's
 * first three widgets.
 */
#include "editor_ui/ChaptersInspector.h"

#include "app/FieldStartKeeper.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/SystemImageLabel.h"
#include "editor/EditorModel.h"
#include "editor_ui/ChapterCaptionTexts.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorRowParts.h"
#include "editor_ui/InspectorView.h"
#include "model/TimeText.h"
#include "teleprompter/PrompterRules.h"
#include "teleprompter/ScriptEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// Vertical padding above and below a chapter row, and the gap between its time box, title field
// and delete button.
constexpr int kChapterRowPadding = 4;
constexpr int kChapterRowSpacing = 8;

// Yellow is a fixed colour whatever the theme; red takes the palette's destructive colour for the
// given widget.
QColor retakeTint(RetakeRowLook::Tint tint, const QWidget* widget) {
    // The timeline draws mistakes in the same yellow.
    return tint == RetakeRowLook::Tint::yellow ? QColor(255, 204, 0) : RendivoPalette::destructive(widget);
}

}  // namespace

// --- ChapterRow ---

ChapterRow::ChapterRow(EditorModel& editor, const Chapter& chapter, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_chapter(chapter) {
    setObjectName(QStringLiteral("chapterRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, kChapterRowPadding, 0, kChapterRowPadding);
    row->setSpacing(kChapterRowSpacing);

    // The time sits at the leading edge of a box of one width, so the
    // titles of every row line up.
    auto* timeBox = new QWidget(this);
    timeBox->setMinimumWidth(kTimeBoxWidth);
    auto* timeLayout = new QHBoxLayout(timeBox);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    // The lambda reads m_chapter each time it is called, not when the row is made, so after
    // setChapter a click seeks to the chapter's new time.
    m_time = makeSeekButton(
        editor, [this] { return m_chapter.time; }, RendivoTextStyle::caption, QFont::DemiBold, timeBox);
    timeLayout->addWidget(m_time);
    timeLayout->addStretch(1);
    row->addWidget(timeBox, 0, Qt::AlignVCenter);

    m_title = new QLineEdit(this);
    m_title->setFrame(false);
    m_title->setPlaceholderText(QStringLiteral("Chapter title"));
    m_title->setAccessibleName(QStringLiteral("Chapter title"));
    // Filled once: typing is the row's own state from here on.
    m_title->setText(chapter.title);
    FieldStartKeeper::attach(*m_title);
    row->addWidget(m_title, 1, Qt::AlignVCenter);

    m_delete = makeDeleteButton(QStringLiteral("Delete chapter"), this);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);

    // Connected only after the field was filled, so the initial setText renames nothing. The
    // comparison skips the call when the text already matches the stored title, as when typing
    // "Intro" back over a chapter titled "Intro".
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_chapter.title)
            m_editor.renameChapter(m_chapter.id, text);
    });
    // Return renames even when the text equals the stored title.
    connect(m_title, &QLineEdit::returnPressed, this,
            [this] { m_editor.renameChapter(m_chapter.id, m_title->text()); });
    connect(m_delete, &QToolButton::clicked, this, [this] { m_editor.deleteChapter(m_chapter.id); });
    // Gives the time button its text; setChapter never touches the title field.
    setChapter(chapter);
}

void ChapterRow::setChapter(const Chapter& chapter) {
    m_chapter = chapter;
    setSeekButtonText(m_time, formatTime(chapter.time));
}

// --- RetakeRow ---

RetakeRow::RetakeRow(EditorModel& editor, const RetakeMarker& marker, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_marker(marker) {
    setObjectName(QStringLiteral("retakeRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_time = makeSeekButton(
        editor, [this] { return m_marker.time; }, RendivoTextStyle::caption, QFont::Normal, this);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    m_status = new QLabel(this);
    m_status->setFont(rendivoFont(RendivoTextStyle::caption, font()));
    RendivoPalette::setTextColor(m_status, RendivoPalette::secondaryText(this));
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_delete = makeDeleteButton(QStringLiteral("Delete marker"), this);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    // The id is read at click time, from the copy that setMarker last stored.
    connect(m_delete, &QToolButton::clicked, this, [this] { m_editor.deleteRetake(m_marker.id); });
    setMarker(marker);
}

void RetakeRow::setMarker(const RetakeMarker& marker) {
    m_marker = marker;
    const RetakeRowLook look = retakeRowLook(marker);
    // The icon is a square as tall as one line of the status font. It is drawn at the widget's
    // device pixel ratio.
    const int side = QFontMetrics(m_status->font()).height();
    m_icon->setPixmap(RendivoSymbols::pixmap(look.symbol, side, retakeTint(look.tint, this), devicePixelRatioF()));
    m_icon->setProperty("systemImage", look.symbol);
    // The accessible name follows only the marker's kind; the decision is shown in the status
    // text.
    m_icon->setAccessibleName(marker.kind == RetakeMarker::Kind::mistake ? QStringLiteral("Mistake")
                                                                          : QStringLiteral("Retake"));
    setSeekButtonText(m_time, formatTime(marker.time));
    m_status->setText(look.status);
}

// --- ChaptersInspector ---

ChaptersInspector::ChaptersInspector(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("chaptersInspector"));
    // Column order matters: add button at index 0, empty note at 1, chapter list at 2. showScript
    // inserts at 3 and showRetakes appends.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(InspectorView::kColumnSpacing);

    m_add = new QToolButton(this);
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    m_add->setFocusPolicy(Qt::TabFocus);
    systemImageLabel(QStringLiteral("Add chapter at playhead"), QStringLiteral("bookmark")).applyTo(*m_add);
    m_add->setAccessibleName(QStringLiteral("Add chapter at playhead"));
    m_column->addWidget(m_add, 0, Qt::AlignLeft);

    // The chapter shortcut is Command-Shift-7 by default, which is
    // Ctrl+Shift+7 in the keys of this desktop.
    m_empty = new Note(QStringLiteral("No chapters yet. Press Ctrl+Shift+7 while recording or add one at the playhead."),
                       this);
    m_empty->setWordWrap(true);
    m_column->addWidget(m_empty);

    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("chapterList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(kChapterSpacing);
    m_column->addWidget(m_list);

    connect(m_add, &QToolButton::clicked, this, [this] { m_editor.addChapterAtPlayhead(); });
    connect(&editor, &EditorModel::projectChanged, this, &ChaptersInspector::showProject);
    // Called once here because the signal reports only later changes.
    showProject();
}

std::vector<ChapterRow*> ChaptersInspector::chapterRows() const {
    std::vector<ChapterRow*> rows;
    // Walks the layout rather than the map, so the result is in display order; items holding no
    // widget, or a widget that is not a ChapterRow, are skipped.
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto* row = qobject_cast<ChapterRow*>(m_listLayout->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

ChapterRow* ChaptersInspector::chapterRow(QUuid id) const {
    const auto found = m_chapterRows.find(id);
    return found == m_chapterRows.end() ? nullptr : found->second;
}

std::vector<RetakeRow*> ChaptersInspector::retakeRows() const {
    std::vector<RetakeRow*> rows;
    // No group means no rows. The group exists only while the project has markers.
    if (!m_retakes)
        return rows;
    QVBoxLayout* content = m_retakes->contentLayout();
    for (int i = 0; i < content->count(); ++i)
        if (auto* row = qobject_cast<RetakeRow*>(content->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void ChaptersInspector::showProject() {
    const std::vector<Chapter>& chapters = m_editor.project().chapters;
    // The note and the list exclude each other: with zero chapters only the note shows.
    m_empty->setVisible(chapters.empty());
    m_list->setVisible(!chapters.empty());
    // Rows are matched by id in m_chapterRows. The first lambda reads a row's current chapter, the
    // second updates an existing row, and the third makes a new row parented to the list.
    showKeyedRows(
        m_chapterRows, chapters, m_listLayout, 0, [](const ChapterRow& row) -> const Chapter& { return row.chapter(); },
        [](ChapterRow& row, const Chapter& chapter) { row.setChapter(chapter); },
        [this](const Chapter& chapter) { return new ChapterRow(m_editor, chapter, m_list); });
    showScript();
    showRetakes();
}

void ChaptersInspector::showScript() {
    const std::optional<TeleprompterScript>& script = m_editor.project().teleprompter;
    if (!script) {
        // The editor lives inside the group, so both pointers are cleared with it, and the next
        // script gets a fresh group.
        if (m_script) {
            discardRow(m_script);
            m_script = nullptr;
            m_scriptEditor = nullptr;
        }
        return;
    }
    if (!m_script) {
        m_script = new InspectorGroup(QStringLiteral("Script"), QString(), false, this);
        m_script->setObjectName(QStringLiteral("scriptGroup"));
        // The getter reads the project on every call, so the editor shows the current text; the
        // setter drops typing once the script is gone.
        ScriptEditor::Binding text{
            [this] {
                const std::optional<TeleprompterScript>& shown = m_editor.project().teleprompter;
                return shown ? shown->text : QString();
            },
            [this](const QString& typed) {
                if (!m_editor.project().teleprompter)
                    return;
                m_editor.modifyProject([&typed](RecordingProject& project) {
                    // Checked again inside the change, on the project actually being modified.
                    if (project.teleprompter)
                        project.teleprompter->text = typed;
                });
            }};
        m_scriptEditor = new ScriptEditor(std::move(text), scriptCueTemplates(), m_script->content());
        // Its row of cue buttons is wider than the inspector column and does
        // not wrap: it is cut at the column's edge rather than pushing the
        // whole tab, chapter rows included, past the edge.
        m_scriptEditor->setMinimumWidth(1);
        m_script->contentLayout()->addWidget(m_scriptEditor);
        // After the add button, the note and the chapter list.
        m_column->insertWidget(3, m_script);
    }
    // Runs on every call, not only when the group is made, so the cue count and the text follow
    // each change.
    m_script->setSubtitle(scriptCueCountText(script));
    m_scriptEditor->refresh();
}

void ChaptersInspector::showRetakes() {
    const std::vector<RetakeMarker>& markers = m_editor.project().retakes;
    if (markers.empty()) {
        if (m_retakes) {
            discardRow(m_retakes);
            m_retakes = nullptr;
            // The rows lived in the group's content, so their map entries go with it.
            m_retakeRows.clear();
        }
        return;
    }
    if (!m_retakes) {
        m_retakes = new InspectorGroup(QStringLiteral("Retakes & Mistakes"), QString(), false, this);
        m_retakes->setObjectName(QStringLiteral("retakesGroup"));
        m_column->addWidget(m_retakes);
    }
    showKeyedRows(
        m_retakeRows, markers, m_retakes->contentLayout(), 0, [](const RetakeRow& row) -> const RetakeMarker& { return row.marker(); },
        [](RetakeRow& row, const RetakeMarker& marker) { row.setMarker(marker); },
        [this](const RetakeMarker& marker) { return new RetakeRow(m_editor, marker, m_retakes->content()); });
}

}  // namespace rendivo

#include "moc_ChaptersInspector.cpp"
