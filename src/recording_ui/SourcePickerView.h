#pragma once

#include "capture/DisplaySource.h"
#include "capture/WindowSource.h"
#include "model/CaptureSourceSelection.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace rendivo {

class RecordingCoordinator;
class SourcePickerRow;

// The bar's list of windows and displays to switch the take to. Made anew
// each time the bar's popup opens: it starts empty and loading, lists the
// sources once they are read (windows in the listing's order, at most six
// until "Choose Another Window…" shows them all, then the displays with
// their size in pixels), marks the one being recorded, and on a choice
// calls `dismiss` and has the coordinator switch. A failed listing shows
// nothing but the headers. The coordinator must outlive it. GUI thread.
class SourcePickerView : public QWidget {
    Q_OBJECT
public:
    // The windows listed before "Choose Another Window…".
    static constexpr size_t kShortListLength = 6;

    SourcePickerView(RecordingCoordinator& coordinator, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~SourcePickerView() override;

    bool isLoading() const { return m_isLoading; }
    bool showsAll() const { return m_showAll; }
    // Every window when all are shown or there are at most six, else the first six.
    std::vector<WindowSource> visibleWindows() const;
    const std::vector<SourcePickerRow*>& windowRows() const { return m_windowRows; }
    const std::vector<SourcePickerRow*>& displayRows() const { return m_displayRows; }

    // "W × H": the display's point size times its scale, each rounded to
    // the nearest pixel (halves away from zero).
    static QString pixelSizeText(const DisplaySource& display);
    // The display's selection: its id, titled with its name.
    static CaptureSourceSelection selection(const DisplaySource& display);
    // `icons` (by window id) where a window without its own icon has the
    // icon of another window of its program, when one has one.
    static std::map<std::uint32_t, QImage> withProgramIcons(const std::vector<WindowSource>& windows,
                                                            std::map<std::uint32_t, QImage> icons);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> loadSources();
    void setLoading(bool loading);
    void refreshCurrentLine();
    void rebuildList();
    void showAllWindows();
    void choose(CaptureSourceSelection selection);

    RecordingCoordinator& m_coordinator;
    std::function<void()> m_dismiss;
    std::vector<DisplaySource> m_displays;
    std::vector<WindowSource> m_windows;
    std::map<std::uint32_t, QImage> m_windowIcons;
    bool m_isLoading = true;
    bool m_showAll = false;
    bool m_started = false;

    QWidget* m_busy = nullptr;
    QWidget* m_currentLine = nullptr;
    QLabel* m_currentSymbol = nullptr;
    QLabel* m_currentTitle = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QPushButton* m_showAllButton = nullptr;
    std::vector<SourcePickerRow*> m_windowRows;
    std::vector<SourcePickerRow*> m_displayRows;
};

}  // namespace rendivo
