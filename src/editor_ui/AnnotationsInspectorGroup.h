#pragma once

// The "Annotations" group of the Video tab: how the take's recorded marks
// and pointer are replayed, the list of marks, the detail editor of the
// selected mark, and the clear events. The marks and clears are the editor
// model's document; every list is updated in place from it, so a change
// of one mark touches one row and selecting a mark touches two.
//
// The text being edited follows the selection, however it changed (a row,
// the timeline, a delete): it is loaded from the newly selected mark, and a
// keystroke writes only into the mark it was loaded from.
//
// GUI thread; the model outlives the view.

#include "editor_ui/InspectorBlocks.h"
#include "model/LiveAnnotationDocument.h"

#include <QUuid>

#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QToolButton;
class QVBoxLayout;

namespace rendivo {

class AnnotationDetailEditor;
class AnnotationItemRow;
class EditorModel;
class RendivoSegmentedControl;

class AnnotationsInspectorGroup : public InspectorGroup {
    Q_OBJECT
public:
    static constexpr double kSelectSeekOffset = 0.05;
    static constexpr int kPointerPickerWidth = 110;

    explicit AnnotationsInspectorGroup(EditorModel& editor, QWidget* parent = nullptr);

    QCheckBox* showAnnotationsToggle() const { return m_showAnnotations; }
    QCheckBox* showPointerToggle() const { return m_showPointer; }
    RendivoSegmentedControl* pointerStylePicker() const { return m_pointerStyle; }
    QCheckBox* clearOnSwitchToggle() const { return m_clearOnSwitch; }
    QToolButton* clearAtPlayheadButton() const { return m_clearAtPlayhead; }
    Note* saveErrorNote() const { return m_saveError; }
    // The rows in the document's order.
    std::vector<AnnotationItemRow*> rows() const;
    AnnotationItemRow* row(QUuid id) const;
    // None while no mark is selected.
    AnnotationDetailEditor* detailEditor() const { return m_detail; }
    QWidget* clearsHeading() const { return m_clearsHeading; }
    // One button seeking to the clear and one removing it, per clear in order.
    std::vector<std::pair<QToolButton*, QToolButton*>> clearRows() const { return m_clearButtons; }
    // The text being edited and the mark it belongs to.
    const QString& text() const { return m_text; }

private:
    void showSettings();
    void showDocument();
    void showItems();
    // One item changed in place: its row, and the detail editor when it is
    // the selected one.
    void showItem(QUuid id);
    void showClears();
    void showSelection();
    void showDetail();
    void showSaveError();
    void selectRow(LiveAnnotationItem item);
    void editText(const QString& text);
    std::optional<QString> sourceLabel(const LiveAnnotationItem& item) const;

    EditorModel& m_editor;
    QCheckBox* m_showAnnotations = nullptr;
    QCheckBox* m_showPointer = nullptr;
    RendivoSegmentedControl* m_pointerStyle = nullptr;
    QCheckBox* m_clearOnSwitch = nullptr;
    QToolButton* m_clearAtPlayhead = nullptr;
    Note* m_saveError = nullptr;
    QWidget* m_itemList = nullptr;
    QVBoxLayout* m_itemLayout = nullptr;
    std::vector<QUuid> m_rowOrder;
    std::map<QUuid, AnnotationItemRow*> m_rows;
    std::optional<QUuid> m_selectedRow;
    AnnotationDetailEditor* m_detail = nullptr;
    QWidget* m_clearsHeading = nullptr;
    QWidget* m_clearList = nullptr;
    QVBoxLayout* m_clearLayout = nullptr;
    std::vector<LiveAnnotationClear> m_clearsShown;
    std::vector<std::pair<QToolButton*, QToolButton*>> m_clearButtons;
    QString m_text;
    std::optional<QUuid> m_textItem;
};

}  // namespace rendivo
