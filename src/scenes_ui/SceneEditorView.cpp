/*
 * Builds the scene editor's widgets once, then keeps them in step with the model's draft. Each
 * control sends the user's edit to a model setter. The model's changed signal runs refresh, which
 * writes the whole draft back into every control. The controls listen only to signals that fire on
 * user action (textEdited, clicked, activated), or are signal-blocked while refresh writes to
 * them, so writing the draft back is never taken for a new edit. Which source and shortcut widgets
 * are visible follows the draft's source kind and hotkey.
 */
#include "scenes_ui/SceneEditorView.h"

#include "app/FieldStartKeeper.h"
#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "app/ShortcutRecorderView.h"
#include "recording_ui/CornerPicker.h"
#include "recording_ui/FormLook.h"
#include "scenes/SceneEditorModel.h"
#include "scenes_ui/ScenePreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rendivo {

namespace {

using SourceKind = SceneEditorModel::SourceKind;

// The symbol name handed to FormLook::warningLabel for both warnings this view shows: the source
// warning and the shortcut conflict note.
const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle.fill");

// A word-wrapped label in the caption text role. The object name lets it be found by name like the
// other controls.
QLabel* captionLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    FormLook::setTextRole(*label, FormLook::TextRole::caption);
    return label;
}

// The warning symbol beside a caption that wraps onto as many lines as it needs.
QWidget* wrappingWarning(const QString& textName, QWidget* parent, QLabel*& text) {
    // The text label is looked up by the name passed in, so warningLabel must give its text label
    // exactly textName; the next line dereferences the result.
    QWidget* warning = FormLook::warningLabel(kWarningSymbol, textName, parent);
    text = warning->findChild<QLabel*>(textName);
    text->setWordWrap(true);
    // Only when the warning's layout is a horizontal row: top alignment keeps the symbol beside
    // the first line of a multi-line text, and stretch 1 gives the text the row's spare width to
    // wrap in.
    if (auto* row = qobject_cast<QHBoxLayout*>(warning->layout())) {
        row->setAlignment(Qt::AlignTop);
        row->setStretchFactor(text, 1);
    }
    return warning;
}

// Every segmented control here is set up the same way: object name, accessible name, tool tip,
// then its options, all parented to the content widget.
RendivoSegmentedControl* segmented(const QString& name, const QString& accessibleName, const QString& toolTip,
                                   const QList<RendivoSegmentedControl::Option>& options, QWidget* parent) {
    auto* control = new RendivoSegmentedControl(parent);
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    control->setToolTip(toolTip);
    control->setOptions(options);
    return control;
}

QString cameraSizeTitle(SceneCameraSize size) {
    switch (size) {
    case SceneCameraSize::small: return QStringLiteral("Small");
    case SceneCameraSize::medium: return QStringLiteral("Medium");
    case SceneCameraSize::large: return QStringLiteral("Large");
    }
    // Reached only for a value outside the three cases, which gets an empty title.
    return {};
}

QString annotationTitle(SceneAnnotationMode mode) {
    switch (mode) {
    case SceneAnnotationMode::interact: return QStringLiteral("Interact");
    case SceneAnnotationMode::pointer: return QStringLiteral("Pointer");
    case SceneAnnotationMode::annotate: return QStringLiteral("Annotate");
    }
    // Reached only for a value outside the three cases, which gets an empty title.
    return {};
}

QString transitionTitle(SceneTransition transition) {
    // Any value other than fade is titled "Cut".
    return transition == SceneTransition::fade ? QStringLiteral("Fade") : QStringLiteral("Cut");
}

// Refills a picker only when its items changed, so an unchanged list keeps
// its open popup and its keyboard position; the selection is set each time.
void showPicker(QComboBox& combo, const SceneEditorModel::Picker& picker) {
    // Silences the combo for the whole compare, refill and reselect, so none of it is reported as
    // a change.
    const QSignalBlocker blocker(&combo);
    // Compares count, then each title and tag in order. Example: the combo holds 3 entries, and
    // the picker has 3 with equal titles and tags, so the combo is left alone. If one title
    // differs, the whole list is cleared and refilled.
    bool same = combo.count() == int(picker.items.size());
    for (int i = 0; same && i < combo.count(); ++i) {
        const SceneEditorModel::PickerItem& item = picker.items[size_t(i)];
        // An untagged item is compared as an invalid QVariant, the same form addItem stores for it
        // below, so untagged entries can match.
        const QVariant tag = item.tag ? QVariant::fromValue(*item.tag) : QVariant();
        same = combo.itemText(i) == item.title && combo.itemData(i) == tag;
    }
    if (!same) {
        combo.clear();
        for (const SceneEditorModel::PickerItem& item : picker.items)
            combo.addItem(item.title, item.tag ? QVariant::fromValue(*item.tag) : QVariant());
    }
    // A picker with no selected item sets index -1, which leaves the combo showing no entry.
    combo.setCurrentIndex(picker.selected ? int(*picker.selected) : -1);
}

// The live source an activated picker entry stands for, if any.
std::optional<std::uint32_t> pickedTag(const QComboBox& combo, int index) {
    // An entry added without a tag holds an invalid QVariant and yields nullopt. Otherwise the
    // stored uint32 is returned.
    const QVariant tag = combo.itemData(index);
    if (!tag.isValid())
        return std::nullopt;
    return tag.value<std::uint32_t>();
}

}  // namespace

// The content widget follows the scroll area's width, and the vertical bar is always shown, so the
// bar appearing or going away never changes the width the rows are laid out in.
SceneEditorView::SceneEditorView(std::unique_ptr<SceneEditorModel> model, DesktopServices& desktop, QWidget* parent)
    : QScrollArea(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("sceneEditor"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Created without a parent; setWidget at the end of the constructor gives it to the scroll
    // area.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kItemSpacing);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(kNameRowSpacing);
    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("sceneName"));
    m_name->setPlaceholderText(QStringLiteral("Scene name"));
    m_name->setAccessibleName(QStringLiteral("Scene name"));
    m_name->setToolTip(QStringLiteral("The name shown in the scene list and on the recording bar."));
    m_name->setMaximumWidth(kNameMaxWidth);
    m_name->setFont(rendivoFont(RendivoTextStyle::body, QApplication::font(), QFont::Medium));
    // textEdited fires only for typing, not for setText, so refresh writing the name back does not
    // loop into setName.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setName(text); });
    FieldStartKeeper::attach(*m_name);
    nameRow->addWidget(m_name, 1);
    nameRow->addStretch(0);
    // The preview starts from the draft as it is now; refresh hands it the draft again after every
    // change.
    m_preview = new ScenePreview(m_model->draft(), content);
    m_preview->setObjectName(QStringLiteral("scenePreview"));
    m_preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    m_preview->setToolTip(QStringLiteral("How the recording looks while this scene is active."));
    nameRow->addWidget(m_preview, 0, Qt::AlignVCenter);
    column->addLayout(nameRow);

    // The order of these calls is the order of the rows on screen. The whiteboard row is built
    // inline between Camera and Mouse.
    buildSourceRow(column);
    buildCameraRow(column);
    QVBoxLayout* whiteboardRow = addLabelledRow(column, QStringLiteral("Whiteboard"));
    m_whiteboard = new QCheckBox(QStringLiteral("Show the whiteboard in this scene"), content);
    m_whiteboard->setObjectName(QStringLiteral("whiteboardToggle"));
    m_whiteboard->setToolTip(QStringLiteral("Shows the whiteboard window when this scene starts."));
    // clicked, not toggled: refresh's setChecked does not emit clicked, so only the user's click
    // reaches the model.
    connect(m_whiteboard, &QCheckBox::clicked, this, [this](bool on) { m_model->setWhiteboardVisible(on); });
    whiteboardRow->addWidget(m_whiteboard);
    buildMouseRows(column);
    buildShortcutRow(column, desktop);
    column->addStretch(1);
    setWidget(content);

    // Connected before the first refresh, so every control is filled from the draft before the
    // view is shown, and again after each model change.
    connect(m_model.get(), &SceneEditorModel::changed, this, &SceneEditorView::refresh);
    refresh();
}

// takeWidget detaches the content from the scroll area and delete destroys it with all its child
// controls, while m_model is still alive; members are destroyed only after this body.
SceneEditorView::~SceneEditorView() {
    // The widgets call into the model; they go first.
    delete takeWidget();
}

// The view changes nothing itself here; anything that follows reaches the controls through the
// model's changed signal.
void SceneEditorView::sceneDidChange(const RecordingScene& scene) { m_model->sceneDidChange(scene); }

// Builds a title of fixed width kTitleWidth (84) beside a content column with stretch 1, so every
// row's content starts at the same x. The title's top inset of 3 lowers its text toward the first
// control's text.
QVBoxLayout* SceneEditorView::addLabelledRow(QVBoxLayout* column, const QString& title) {
    QWidget* parent = column->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    row->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(title, parent);
    label->setFont(rendivoFont(RendivoTextStyle::subheadline, QApplication::font(), QFont::Medium));
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(parent));
    label->setFixedWidth(kTitleWidth);
    label->setContentsMargins(0, kTitleTopInset, 0, 0);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    row->addWidget(label, 0, Qt::AlignTop);
    auto* content = new QVBoxLayout;
    content->setSpacing(kRowContentSpacing);
    content->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    row->addLayout(content, 1);
    column->addLayout(row);
    return content;
}

// All three source widgets are built here. refresh shows only those that fit the current source
// kind; the warning is shown whenever the model has one.
void SceneEditorView::buildSourceRow(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    QVBoxLayout* row = addLabelledRow(column, QStringLiteral("Source"));
    m_sourceKind = segmented(
        QStringLiteral("sourceKind"), QStringLiteral("Source"),
        QStringLiteral("What the recording films while this scene is active."),
        RendivoSegmentedControl::makeOptions<SourceKind>({SourceKind::recording, SourceKind::display, SourceKind::window},
                                                         [](SourceKind k) { return SceneEditorModel::rawValue(k); }),
        parent);
    // The segment's QVariant is the SourceKind given to makeOptions, converted back here.
    connect(m_sourceKind, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& v) { m_model->applySourceKind(v.value<SourceKind>()); });
    row->addWidget(m_sourceKind, 0, Qt::AlignLeading);

    m_recordingCaption = captionLabel(QStringLiteral("recordingCaption"), SceneEditorModel::recordingCaption(), parent);
    row->addWidget(m_recordingCaption);

    m_displayPicker = new QComboBox(parent);
    m_displayPicker->setObjectName(QStringLiteral("displayPicker"));
    m_displayPicker->setAccessibleName(QStringLiteral("Display"));
    m_displayPicker->setToolTip(QStringLiteral("The display this scene films."));
    m_displayPicker->setMaximumWidth(kPickerMaxWidth);
    // An untagged display entry chooses nothing and calls nothing.
    connect(m_displayPicker, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<std::uint32_t> id = pickedTag(*m_displayPicker, index))
            m_model->chooseDisplay(*id);
    });
    row->addWidget(m_displayPicker);

    m_windowPicker = new QComboBox(parent);
    m_windowPicker->setObjectName(QStringLiteral("windowPicker"));
    m_windowPicker->setAccessibleName(QStringLiteral("Window"));
    m_windowPicker->setToolTip(QStringLiteral("The window this scene films."));
    m_windowPicker->setMaximumWidth(kPickerMaxWidth);
    // QComboBox::activated fires only for a user's pick, so refresh's setCurrentIndex never lands
    // here.
    connect(m_windowPicker, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<std::uint32_t> id = pickedTag(*m_windowPicker, index))
            m_model->chooseWindow(*id);
        else
            refresh();  // the "Not open" entry chooses nothing; show the selection again
    });
    row->addWidget(m_windowPicker);
    m_windowCaption = captionLabel(QStringLiteral("windowCaption"), SceneEditorModel::windowCaption(), parent);
    row->addWidget(m_windowCaption);

    // wrappingWarning also fills m_sourceWarningText through its reference parameter; refresh
    // writes the warning text there.
    m_sourceWarning = wrappingWarning(QStringLiteral("sourceWarning"), parent, m_sourceWarningText);
    row->addWidget(m_sourceWarning);
}

// The toggle, corner picker and size control sit side by side in one horizontal row nested in the
// Camera row's column, with a trailing stretch keeping them at the leading edge.
void SceneEditorView::buildCameraRow(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    QVBoxLayout* rowColumn = addLabelledRow(column, QStringLiteral("Camera"));
    auto* row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    m_cameraToggle = new QCheckBox(parent);
    m_cameraToggle->setObjectName(QStringLiteral("cameraToggle"));
    m_cameraToggle->setAccessibleName(QStringLiteral("Camera"));
    m_cameraToggle->setToolTip(QStringLiteral("Shows the webcam picture in this scene."));
    connect(m_cameraToggle, &QCheckBox::clicked, this, [this](bool on) { m_model->setCameraVisible(on); });
    row->addWidget(m_cameraToggle);

    // Starts at the draft's corner. refresh sets the corner again under a signal blocker.
    m_cornerPicker = new CornerPicker(m_model->draft().camera.corner, parent);
    m_cornerPicker->setObjectName(QStringLiteral("cameraCorner"));
    m_cornerPicker->setAccessibleName(QStringLiteral("Camera corner"));
    m_cornerPicker->setToolTip(QStringLiteral("The corner the webcam picture sits in."));
    connect(m_cornerPicker, &CornerPicker::cornerChanged, this, [this](Corner c) { m_model->setCameraCorner(c); });
    row->addWidget(m_cornerPicker);

    m_cameraSize = segmented(
        QStringLiteral("cameraSize"), QStringLiteral("Camera size"), QStringLiteral("How large the webcam picture is."),
        RendivoSegmentedControl::makeOptions<SceneCameraSize>(
            {SceneCameraSize::small, SceneCameraSize::medium, SceneCameraSize::large}, cameraSizeTitle),
        parent);
    connect(m_cameraSize, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& v) { m_model->setCameraSize(v.value<SceneCameraSize>()); });
    row->addWidget(m_cameraSize);
    row->addStretch(1);
    rowColumn->addLayout(row);
}

// Builds two labelled rows, Mouse and Transition. The Mouse row stacks its control and caption 4
// apart instead of the usual 6.
void SceneEditorView::buildMouseRows(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    QVBoxLayout* mouse = addLabelledRow(column, QStringLiteral("Mouse"));
    mouse->setSpacing(4);
    m_annotation = segmented(
        QStringLiteral("annotationMode"), QStringLiteral("Mouse"),
        QStringLiteral("What the mouse does when this scene starts."),
        RendivoSegmentedControl::makeOptions<SceneAnnotationMode>(
            {SceneAnnotationMode::interact, SceneAnnotationMode::pointer, SceneAnnotationMode::annotate},
            annotationTitle),
        parent);
    connect(m_annotation, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& v) { m_model->setAnnotation(v.value<SceneAnnotationMode>()); });
    mouse->addWidget(m_annotation, 0, Qt::AlignLeading);
    // Starts empty; refresh fills it with the caption for the draft's annotation mode.
    m_annotationCaption = captionLabel(QStringLiteral("annotationCaption"), QString(), parent);
    mouse->addWidget(m_annotationCaption);

    QVBoxLayout* transition = addLabelledRow(column, QStringLiteral("Transition"));
    m_transition = segmented(QStringLiteral("transition"), QStringLiteral("Transition"),
                             QStringLiteral("How the recording changes to this scene."),
                             RendivoSegmentedControl::makeOptions<SceneTransition>(
                                 {SceneTransition::cut, SceneTransition::fade}, transitionTitle),
                             parent);
    connect(m_transition, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& v) { m_model->setTransition(v.value<SceneTransition>()); });
    transition->addWidget(m_transition, 0, Qt::AlignLeading);
}

// With no hotkey the row shows "None" and Add Shortcut; with one it shows the recorder and Remove.
// Below it, the conflict warning and the hint share one place, and refresh shows one of them.
void SceneEditorView::buildShortcutRow(QVBoxLayout* column, DesktopServices& desktop) {
    QWidget* parent = column->parentWidget();
    QVBoxLayout* shortcut = addLabelledRow(column, QStringLiteral("Shortcut"));
    shortcut->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);

    m_noShortcut = new QLabel(QStringLiteral("None"), parent);
    m_noShortcut->setObjectName(QStringLiteral("noShortcut"));
    FormLook::setTextRole(*m_noShortcut, FormLook::TextRole::secondaryCallout);
    row->addWidget(m_noShortcut);
    m_addShortcut = new RendivoButton(QStringLiteral("Add Shortcut"), RendivoButtonStyle::Role::secondary,
                                      RendivoButtonStyle::Size::regular, parent);
    m_addShortcut->setObjectName(QStringLiteral("addShortcut"));
    m_addShortcut->setToolTip(QStringLiteral("Gives this scene the next free Alt and digit shortcut."));
    // The model picks the shortcut; the row switches to the recorder when the model's change comes
    // back through refresh.
    connect(m_addShortcut, &QPushButton::clicked, this, [this] { m_model->addShortcut(); });
    row->addWidget(m_addShortcut);

    // Only ever shown while the draft has a shortcut; the recorder writes
    // only presses that hold Ctrl, Alt or Super.
    m_recorder = new ShortcutRecorderView(
        {.get = [this] { return m_model->draft().hotkey.value_or(HotKey{}); },
         .set = [this](const HotKey& hotkey) { m_model->setShortcut(hotkey); }},
        m_model->keyNamer(), desktop, parent);
    m_recorder->setObjectName(QStringLiteral("shortcutRecorder"));
    m_recorder->setAccessibleName(QStringLiteral("Scene shortcut"));
    row->addWidget(m_recorder);
    m_removeShortcut = new RendivoButton(QStringLiteral("Remove"), RendivoButtonStyle::Role::tertiary,
                                         RendivoButtonStyle::Size::regular, parent);
    m_removeShortcut->setObjectName(QStringLiteral("removeShortcut"));
    m_removeShortcut->setToolTip(QStringLiteral("Leaves this scene without a shortcut."));
    connect(m_removeShortcut, &QPushButton::clicked, this, [this] { m_model->removeShortcut(); });
    row->addWidget(m_removeShortcut);
    row->addStretch(1);
    shortcut->addLayout(row);

    m_conflict = wrappingWarning(QStringLiteral("conflictNote"), parent, m_conflictText);
    shortcut->addWidget(m_conflict);
    // Static text from the model, hidden by refresh while a conflict note is shown.
    m_shortcutHint = new QLabel(SceneEditorModel::shortcutHint(), parent);
    m_shortcutHint->setObjectName(QStringLiteral("shortcutHint"));
    m_shortcutHint->setWordWrap(true);
    m_shortcutHint->setFont(rendivoFont(RendivoTextStyle::caption, QApplication::font()));
    RendivoPalette::setTextColor(m_shortcutHint, RendivoPalette::tertiaryText(parent));
    shortcut->addWidget(m_shortcutHint);
}

// Writes the whole draft into every control. It runs once at construction and after each changed
// signal, so it must also work when nothing changed.
void SceneEditorView::refresh() {
    const SceneEditorModel& model = *m_model;
    const RecordingScene& draft = model.draft();

    // Set only when different, so typing keeps the cursor where it is.
    if (m_name->text() != draft.name)
        m_name->setText(draft.name);
    // The preview gets the draft on every refresh.
    m_preview->setScene(draft);

    // Example: kind window shows the window picker and its caption and hides the recording caption
    // and the display picker.
    const SourceKind kind = model.currentSourceKind();
    m_sourceKind->setSelection(QVariant::fromValue(kind));
    m_recordingCaption->setVisible(kind == SourceKind::recording);
    m_displayPicker->setVisible(kind == SourceKind::display);
    m_windowPicker->setVisible(kind == SourceKind::window);
    m_windowCaption->setVisible(kind == SourceKind::window);
    // Both pickers are refreshed every time, the hidden one too; showPicker refills a list only
    // when its items differ.
    showPicker(*m_displayPicker, model.displayPicker());
    showPicker(*m_windowPicker, model.windowPicker());
    // Without a warning the text is cleared as well as hidden, so no old message stays in the
    // label.
    const std::optional<QString> sourceWarning = model.sourceWarning();
    m_sourceWarningText->setText(sourceWarning.value_or(QString()));
    m_sourceWarning->setVisible(sourceWarning.has_value());

    {
        // The blocker stops setCorner from being reported through cornerChanged, which would send
        // the same corner back to the model.
        const QSignalBlocker blocker(m_cornerPicker);
        m_cornerPicker->setCorner(draft.camera.corner);
    }
    // setChecked and setSelection write the draft's values without calling the model back, since
    // the connections listen to clicked and activated.
    m_cameraToggle->setChecked(draft.camera.visible);
    m_cameraSize->setSelection(QVariant::fromValue(draft.camera.size));
    // Greyed out, not reset: the values come back with the camera.
    m_cornerPicker->setEnabled(draft.camera.visible);
    m_cameraSize->setEnabled(draft.camera.visible);

    m_whiteboard->setChecked(draft.whiteboardVisible);
    m_annotation->setSelection(QVariant::fromValue(draft.annotation));
    m_annotationCaption->setText(SceneEditorModel::annotationCaption(draft.annotation));
    m_transition->setSelection(QVariant::fromValue(draft.transition));

    // The two sets of shortcut widgets are mutually exclusive: "None" and Add without a hotkey,
    // the recorder and Remove with one.
    const bool hasShortcut = draft.hotkey.has_value();
    m_noShortcut->setVisible(!hasShortcut);
    m_addShortcut->setVisible(!hasShortcut);
    m_recorder->setVisible(hasShortcut);
    m_removeShortcut->setVisible(hasShortcut);
    // The recorder repaints the current hotkey and asks the layout again for its size, since the
    // text it shows may have changed.
    m_recorder->update();
    m_recorder->updateGeometry();
    // A conflict note takes the hint's place: the hint shows only while there is no note.
    const std::optional<QString> note = model.conflictNote();
    m_conflictText->setText(note.value_or(QString()));
    m_conflict->setVisible(note.has_value());
    m_shortcutHint->setVisible(!note.has_value());
}

}  // namespace rendivo

#include "moc_SceneEditorView.cpp"
