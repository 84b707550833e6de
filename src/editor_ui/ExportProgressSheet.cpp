/*
 * A non-modal dialog that shows the editor's export state. updateState is connected to
 * exportStateChanged and also run once at construction. It chooses which widgets show for
 * exporting, finished, failed and idle, and fills the title, symbol, bar and message. The buttons
 * only call the model or the desktop services: Cancel asks for cancelExport, and Done sets the
 * state to idle. The state change that follows redraws the sheet, so no button changes the widgets
 * directly. closeEvent refuses close requests.
 */
#include "editor_ui/ExportProgressSheet.h"

#include "app/FolderReveal.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/SheetBlock.h"
#include "editor/EditorModel.h"
#include "platform/DesktopServices.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {
// With 1000 steps the bar moves in tenths of a percent: a fraction of 0.4567 gives lround(456.7) =
// 457.
constexpr int kProgressSteps = 1000;

// NaN and both infinities become 0 before clamping; 1.3 becomes 1.0 and -0.2 becomes 0.0.
double clampedFraction(double fraction) { return std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0); }
}  // namespace

ExportProgressSheet::ExportProgressSheet(EditorModel& editor, DesktopServices& desktop, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_desktop(desktop) {
    setObjectName(QStringLiteral("exportProgressSheet"));
    setWindowTitle(QStringLiteral("Export"));
    // Not modal: a modal sheet would block the window's menu bar, Quit
    // included. The block keeps the editor and its commands out of reach
    // instead for as long as the sheet is up.
    new SheetBlock(*this);
    setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(kSymbolSize, kSymbolSize);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setFont(rendivoFont(RendivoTextStyle::headline, font()));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(kBarWidth);
    m_progress->setAccessibleName(QStringLiteral("Export progress"));
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_message, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_showInFolder = new QPushButton(QStringLiteral("Show in Folder"), this);
    m_open = new QPushButton(QStringLiteral("Open"), this);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    // Auto-default is off on these three, so Return goes to Done whichever button has the focus.
    for (QPushButton* button : {m_cancel, m_showInFolder, m_open}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    m_done->setDefault(true);
    row->addWidget(m_done);
    row->addStretch(1);
    layout->addLayout(row);

    // Cancelling only asks; the state that follows decides what shows.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelExport(); });
    connect(m_showInFolder, &QPushButton::clicked, this, &ExportProgressSheet::showInFolder);
    // Reads the file's URL at click time, from the state as it is then.
    connect(m_open, &QPushButton::clicked, this, [this] { m_desktop.openFile(m_editor.exportState().fileURL()); });
    // The sheet does not close itself here; it follows the model's change to idle.
    connect(m_done, &QPushButton::clicked, this, [this] { m_editor.setExportState(ExportState::idle()); });
    connect(&editor, &EditorModel::exportStateChanged, this, &ExportProgressSheet::updateState);
    updateState();
}

QString ExportProgressSheet::percentText(double fraction) {
    // Floors rather than rounds, so 0.999 shows "99%" and "100%" appears only at a fraction of
    // exactly 1.
    return QString::asprintf("%lld%%", static_cast<long long>(std::floor(clampedFraction(fraction) * 100)));
}

// Ignoring the event keeps the window's close control from dismissing the sheet; it leaves only
// through its owner.
void ExportProgressSheet::closeEvent(QCloseEvent* event) { event->ignore(); }

void ExportProgressSheet::showInFolder() {
    // While the alert from an earlier click is still held, further clicks do nothing.
    if (m_showInFolderAlert)
        return;
    m_showInFolderAlert =
        revealInFolder(m_desktop, m_editor.exportState().fileURL(), RevealedItem::file, this,
                       QStringLiteral("No file manager opened it. The exported movie is in “%1”."));
}

void ExportProgressSheet::updateState() {
    const ExportState& state = m_editor.exportState();
    const auto which = state.stateCase();
    const bool exporting = which == ExportState::Case::exporting;
    const bool finished = which == ExportState::Case::finished;
    const bool failed = which == ExportState::Case::failed;
    m_progress->setVisible(exporting);
    m_cancel->setVisible(exporting);
    m_showInFolder->setVisible(finished);
    m_open->setVisible(finished);
    m_done->setVisible(finished || failed);
    m_symbol->setVisible(finished || failed);
    // Only a failure message wraps, at the fixed kMessageWidth. setFixedWidth sets both the
    // minimum and the maximum, so the other states reset both and let the percent or file name
    // size the label.
    m_message->setWordWrap(failed);
    if (failed) {
        m_message->setFixedWidth(kMessageWidth);
    } else {
        m_message->setMinimumWidth(0);
        m_message->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Passed with the symbol pixmaps so they are drawn at the screen's pixel density.
    const qreal ratio = devicePixelRatioF();
    switch (which) {
    case ExportState::Case::exporting: {
        const double fraction = clampedFraction(state.progress());
        m_title->setText(QStringLiteral("Exporting…"));
        // With fraction 0.25 the bar is set to 250 of 1000 and the message reads "25%".
        m_progress->setValue(int(std::lround(fraction * kProgressSteps)));
        m_message->setText(percentText(fraction));
        break;
    }
    case ExportState::Case::finished:
        m_symbol->setPixmap(RendivoSymbols::pixmap(QStringLiteral("checkmark.circle.fill"), kSymbolSize,
                                                   RendivoPalette::success(this), ratio));
        m_symbol->setProperty("systemImage", QStringLiteral("checkmark.circle.fill"));
        m_title->setText(QStringLiteral("Export complete"));
        // Only the file name is shown; Open and Show in Folder use the full URL.
        m_message->setText(QFileInfo(state.fileURL()).fileName());
        m_done->setText(QStringLiteral("Done"));
        break;
    case ExportState::Case::failed:
        m_symbol->setPixmap(RendivoSymbols::pixmap(QStringLiteral("xmark.octagon.fill"), kSymbolSize,
                                                   RendivoPalette::destructive(this), ratio));
        m_symbol->setProperty("systemImage", QStringLiteral("xmark.octagon.fill"));
        m_title->setText(QStringLiteral("Export failed"));
        m_message->setText(state.message());
        m_done->setText(QStringLiteral("OK"));
        break;
    // In idle every state-dependent widget is hidden, because none of the three flags is set. The
    // message is cleared, but the title keeps its last text.
    case ExportState::Case::idle: m_message->clear(); break;
    }
    m_done->setDefault(true);
    // Resizes the dialog to the widgets now visible, for example shrinking it when the bar and
    // Cancel hide on finish.
    adjustSize();
}

}  // namespace rendivo

#include "moc_ExportProgressSheet.cpp"
