/*
 * Builds the capture source popup and fills it asynchronously. The constructor lays out the
 * heading with a busy indicator, the line for the source being recorded, and a scroll area, and
 * re-draws them when the coordinator's selection or availability changes. The first `showEvent`
 * starts `loadSources`, a detached coroutine that reads the live sources, rebuilds the list, then
 * reads window icons on the pool and hands them to the rows. `rebuildList` replaces the whole list
 * widget each time from the stored windows, displays, icons and the show-all flag. A choice
 * dismisses the popup first and only then starts the switch, using nothing of the picker.
 */
#include "recording_ui/SourcePickerView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "platform/DetachedTask.h"
#include "platform/PoolTask.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/SourcePickerRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rendivo {

Q_LOGGING_CATEGORY(lcSourcePicker, "rendivo.hud.sources")

namespace {

constexpr int kWidth = 320;
constexpr int kPadding = 14;
constexpr int kMaxListHeight = 360;
const QColor kOrange(0xff, 0x95, 0x00);

// A small spinning arc while the sources are read; it turns only while shown.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        // Every 80 ms the arc turns by 30 degrees, one full turn in 12 ticks, about 0.96 s.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the indicator is shown, so a hidden indicator costs nothing.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(RendivoPalette::secondaryText(this), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt arc angles are in sixteenths of a degree; the rectangle is inset by 1.5 px so the 2
        // px round-capped pen stays inside the 14 px square, and the 270-degree span leaves a
        // visible gap that shows the turning.
        painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QLabel* sectionHeader(const QString& text, int paddingAbove, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(rendivoFont(RendivoTextStyle::caption, parent->font(), QFont::DemiBold));
    // The padding is a top margin, which separates the Displays header from the windows above it.
    label->setContentsMargins(0, paddingAbove, 0, 0);
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(parent));
    return label;
}

// Awaits a switch whose answer nobody needs: the coordinator reports a
// failed switch itself. The task is moved in before the first suspension.
QCoro::Task<> awaitSwitch(QCoro::Task<bool>& task) {
    // Moving the task into the coroutine frame keeps it alive after the caller's local variable
    // has gone out of scope.
    QCoro::Task<bool> owned = std::move(task);
    co_await owned;
}

}  // namespace

std::map<std::uint32_t, QImage> SourcePickerView::withProgramIcons(const std::vector<WindowSource>& windows,
                                                                   std::map<std::uint32_t, QImage> icons) {
    // Two passes. The first keeps, for each process id, the icon of the first listed window that
    // has one (`try_emplace` keeps the first); the second gives that icon to the process's windows
    // without one. Example: A (pid 5, icon), B (pid 5, none) and C (no pid) give B the icon of A;
    // C gets nothing.
    std::map<qint64, QImage> programs;
    for (const WindowSource& window : windows)
        if (const auto icon = icons.find(window.id); icon != icons.end() && window.processID)
            programs.try_emplace(*window.processID, icon->second);
    for (const WindowSource& window : windows) {
        // Windows with an icon of their own keep it; windows without a process id cannot be
        // matched.
        if (icons.count(window.id) || !window.processID)
            continue;
        if (const auto program = programs.find(*window.processID); program != programs.end())
            icons.emplace(window.id, program->second);
    }
    return icons;
}

SourcePickerView::SourcePickerView(RecordingCoordinator& coordinator, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_coordinator(coordinator), m_dismiss(std::move(dismiss)) {
    setObjectName(QStringLiteral("sourcePicker"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Capture Source"), this);
    heading->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    header->addWidget(heading);
    header->addStretch(1);
    m_busy = new BusyIndicator(this);
    m_busy->setObjectName(QStringLiteral("loadingIndicator"));
    header->addWidget(m_busy);
    layout->addLayout(header);

    m_currentLine = new QWidget(this);
    m_currentLine->setObjectName(QStringLiteral("currentSourceLine"));
    auto* current = new QHBoxLayout(m_currentLine);
    current->setContentsMargins(0, 0, 0, 0);
    current->setSpacing(6);
    m_currentSymbol = new QLabel(m_currentLine);
    m_currentSymbol->setObjectName(QStringLiteral("currentSourceSymbol"));
    m_currentTitle = new QLabel(m_currentLine);
    m_currentTitle->setObjectName(QStringLiteral("currentSourceTitle"));
    m_currentTitle->setTextFormat(Qt::PlainText);
    m_currentTitle->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    current->addWidget(m_currentSymbol);
    current->addWidget(m_currentTitle, 1);
    layout->addWidget(m_currentLine);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    // A new selection moves the check mark between rows, so the list is rebuilt as well as the
    // line; availability changes only the line.
    const auto refreshSelection = [this] {
        refreshCurrentLine();
        rebuildList();
    };
    connect(&m_coordinator, &CoordinatorProperties::currentSelectionChanged, this, refreshSelection);
    connect(&m_coordinator, &CoordinatorProperties::sourceUnavailableChanged, this, [this] { refreshCurrentLine(); });
    // At construction the list holds only the two headers, since no sources have been read yet,
    // and the busy indicator is shown.
    refreshCurrentLine();
    rebuildList();
    setLoading(true);
}

SourcePickerView::~SourcePickerView() = default;

std::vector<WindowSource> SourcePickerView::visibleWindows() const {
    // Example: with 9 windows and the short list, only the first 6 are returned.
    if (m_showAll || m_windows.size() <= kShortListLength)
        return m_windows;
    return {m_windows.begin(), m_windows.begin() + kShortListLength};
}

QString SourcePickerView::pixelSizeText(const DisplaySource& display) {
    // std::lround rounds halves away from zero.
    const long width = std::lround(display.pointFrame.width() * display.scaleFactor);
    const long height = std::lround(display.pointFrame.height() * display.scaleFactor);
    return QString::number(width) + QStringLiteral(" × ") + QString::number(height);
}

CaptureSourceSelection SourcePickerView::selection(const DisplaySource& display) {
    return CaptureSourceSelection::display(display.id, display.name);
}

void SourcePickerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the popup again after it was hidden does not list the sources a second time.
    if (m_started)
        return;
    m_started = true;
    // The listing runs as a detached task, logged under this file's category with this label.
    runDetached(loadSources(), lcSourcePicker(), "Listing the capture sources");
}

QCoro::Task<> SourcePickerView::loadSources() {
    // The picker may close while the platform answers; nothing of it is
    // touched after a suspension unless it still exists.
    QPointer<SourcePickerView> self(this);
    // A local reference, so that the steps after each suspension do not need `this` to reach the
    // coordinator.
    RecordingCoordinator& coordinator = m_coordinator;
    setLoading(true);
    std::optional<CaptureSources::Content> content;
    try {
        QCoro::Task<CaptureSources::Content> listing = coordinator.liveSources();
        content = co_await listing;
    } catch (...) {
        // A failed listing shows what the picker had: for a new one, the headers.
    }
    if (!self)
        co_return;
    // After a failed listing `content` stays empty, and the lists stay as they were.
    if (content) {
        m_displays = std::move(content->displays);
        m_windows = std::move(content->windows);
        rebuildList();
    }
    // The indicator goes away whether or not the listing succeeded.
    setLoading(false);
    // Without windows there are no icons to ask for.
    if (m_windows.empty())
        co_return;

    // The windows' own icons come afterwards; rows show a generic symbol until then.
    std::vector<std::uint32_t> ids;
    for (const WindowSource& window : m_windows)
        ids.push_back(window.id);
    // The icon is read at device pixels, rounded up. Example: 18 × 1.5 = 27 px and 18 × 2 = 36 px.
    const int side = int(std::ceil(SourcePickerRow::kIconSide * devicePixelRatioF()));
    ShareableContent* platformContent = &coordinator.platform().shareableContent;
    QCoro::Task<std::map<std::uint32_t, QImage>> reading =
        runOnPool("window icons", [platformContent, ids, side] { return platformContent->windowIcons(ids, side); });
    std::map<std::uint32_t, QImage> icons = co_await reading;
    if (!self)
        co_return;
    // The icons are kept so that rows made by a later rebuild, such as the full list, get their
    // pictures at once.
    m_windowIcons = withProgramIcons(m_windows, std::move(icons));
    // Only rows that exist now are updated; hidden windows get their icons from `m_windowIcons`
    // when they are built.
    for (SourcePickerRow* row : m_windowRows) {
        // `sourceID` is the window id that `rebuildList` stored on the row.
        const auto icon = m_windowIcons.find(row->property("sourceID").toUInt());
        if (icon != m_windowIcons.end())
            row->setPicture(icon->second);
    }
}

void SourcePickerView::setLoading(bool loading) {
    m_isLoading = loading;
    m_busy->setVisible(loading);
}

void SourcePickerView::refreshCurrentLine() {
    const std::optional<CaptureSourceSelection>& current = m_coordinator.currentSelection();
    // With no source selected, the whole line is hidden.
    m_currentLine->setVisible(current.has_value());
    if (!current)
        return;
    const bool lost = m_coordinator.sourceUnavailable();
    // A lost source shows a triangle in orange; otherwise a check mark in the palette's success
    // colour.
    const QString symbol = lost ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark");
    m_currentSymbol->setPixmap(
        RendivoSymbols::pixmap(symbol, 12, lost ? kOrange : RendivoPalette::success(this), devicePixelRatioF()));
    m_currentSymbol->setAccessibleName(symbol);
    // The tooltip carries the same text, including the "(unavailable)" suffix.
    const QString title = current->title + (lost ? QStringLiteral(" (unavailable)") : QString());
    m_currentTitle->setText(title);
    m_currentTitle->setToolTip(title);
}

void SourcePickerView::rebuildList() {
    // The old list may hold the button whose click led here: it goes later.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    // The row pointers would dangle once the old list is deleted, so they are dropped now.
    m_windowRows.clear();
    m_displayRows.clear();
    m_showAllButton = nullptr;

    // Created without a parent; `setWidget` below hands it to the scroll area, which owns it.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("sourceList"));
    auto* layout = new QVBoxLayout(m_list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const std::optional<CaptureSourceSelection>& current = m_coordinator.currentSelection();

    layout->addWidget(sectionHeader(QStringLiteral("Windows"), 2, m_list));
    const std::vector<WindowSource> windows = visibleWindows();
    for (const WindowSource& window : windows) {
        const CaptureSourceSelection chosen = window.selection();
        auto* row = new SourcePickerRow(QStringLiteral("macwindow"), window.applicationName, window.title,
                                        current == chosen, m_list);
        // Stored so that `loadSources` can match rows to icons by window id after they arrive.
        row->setProperty("sourceID", window.id);
        if (const auto icon = m_windowIcons.find(window.id); icon != m_windowIcons.end())
            row->setPicture(icon->second);
        connect(row, &QAbstractButton::clicked, this, [this, chosen] { choose(chosen); });
        layout->addWidget(row);
        m_windowRows.push_back(row);
    }
    // The button appears only when the short list actually cut some windows.
    if (!m_showAll && windows.size() < m_windows.size()) {
        m_showAllButton = new QPushButton(QStringLiteral("Choose Another Window…"), m_list);
        m_showAllButton->setObjectName(QStringLiteral("showAllWindowsButton"));
        m_showAllButton->setFlat(true);
        m_showAllButton->setFocusPolicy(Qt::NoFocus);
        m_showAllButton->setFont(rendivoFont(RendivoTextStyle::caption, font()));
        m_showAllButton->setContentsMargins(0, 4, 0, 4);
        connect(m_showAllButton, &QPushButton::clicked, this, [this] { showAllWindows(); });
        layout->addWidget(m_showAllButton, 0, Qt::AlignLeft);
    }

    layout->addWidget(sectionHeader(QStringLiteral("Displays"), 6, m_list));
    for (const DisplaySource& display : m_displays) {
        const CaptureSourceSelection chosen = selection(display);
        auto* row = new SourcePickerRow(QStringLiteral("display"), display.name, pixelSizeText(display),
                                        current == chosen, m_list);
        connect(row, &QAbstractButton::clicked, this, [this, chosen] { choose(chosen); });
        layout->addWidget(row);
        m_displayRows.push_back(row);
    }
    layout->addStretch(1);

    m_scroll->setWidget(m_list);
    // The scroll area is as tall as its content up to 360 px; longer lists scroll. Example:
    // content of 500 px gives 360.
    m_scroll->setFixedHeight(std::min(kMaxListHeight, m_list->sizeHint().height()));
    // Lets the popup grow or shrink with the new list.
    adjustSize();
}

void SourcePickerView::showAllWindows() {
    // The flag stays set for the picker's life, so later rebuilds keep every window.
    m_showAll = true;
    rebuildList();
}

void SourcePickerView::choose(CaptureSourceSelection selection) {
    // Dismissing may delete the picker: only locals are used afterwards.
    RecordingCoordinator& coordinator = m_coordinator;
    if (m_dismiss)
        m_dismiss();
    QCoro::Task<bool> switching = coordinator.switchSource(selection);
    // The task is handed to `awaitSwitch`, which owns it; the result is not needed because the
    // coordinator reports a failed switch.
    runDetached(awaitSwitch(switching), lcSourcePicker(), "Switching the capture source");
}

}  // namespace rendivo

#include "moc_SourcePickerView.cpp"
