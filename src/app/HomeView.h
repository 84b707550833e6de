#pragma once

#include "app/HomeModel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace rendivo {

class AppModel;
class DesktopServices;
class FolderListView;
class ImageLibrarySheet;
class ProjectCard;
class RenameSheet;
class SidebarRow;
class ThumbnailLoader;

// The library browser of the main window (the home route): the header with
// the wordmark and "New Recording", the banners, the sidebar's Library and
// Folders groups, and the grid of project cards with its search, sort and
// folder button; it presents the rename and folder sheets, the two delete
// confirmations and the image library sheet.
//
// Made afresh each time the route returns home (so its state starts over)
// and owned by the root view; it starts one reload of the library once it
// has been painted for the first time, unless one is under way then (a scan
// and the cards of its result never hold back the frame that shows the
// screen), and awaits nothing. Until the store has listed the library it
// shows no count and no empty state; of a large grid it makes the first
// cards at once and the rest in later turns of the event loop. It changes records only through the store (by way of
// HomeModel) and the route only through AppModel. GUI thread.
class HomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 1240;
    static constexpr int kSidebarWidth = 210;
    // Cards are at most 300 px wide. Half a take's 640 px thumbnail is what a
    // JPEG decoder makes cheapest, so the pictures are asked for at 320 px
    // per device pixel.
    static constexpr double kCardThumbnailSide = 320;
    // The cards made at once when the grid changes: more than any screen
    // shows of the grid's first rows (at most 4 columns fit the screen's
    // width, and 12 rows of the smallest cards are taller than a screen).
    // The rest follow in groups of kLaterCards, one group per turn of the
    // event loop, so that the frame that shows a library's first cards
    // does not wait for a thousand of them.
    static constexpr int kFirstCards = 48;
    static constexpr int kLaterCards = 64;

    HomeView(AppModel& model, DesktopServices& desktop, QWidget* parent = nullptr);
    ~HomeView() override;

    HomeModel& home() { return m_home; }

    QPushButton* newRecordingButton() const { return m_newRecording; }
    QToolButton* whiteboardImagesButton() const { return m_imagesButton; }
    QToolButton* folderButton() const { return m_folderButton; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* sortPicker() const { return m_sort; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* emptyState() const { return m_emptyState; }
    // The widgets shown now.
    std::vector<ProjectCard*> cards() const;
    std::vector<SidebarRow*> libraryRows() const;
    FolderListView* folderList() const { return m_folderList; }
    QLabel* folderHint() const { return m_folderHint; }
    QAbstractButton* newFolderButton() const { return m_newFolder; }
    // One frame per banner, in the order shown.
    std::vector<QWidget*> banners() const;
    RenameSheet* sheet() const;
    QMessageBox* confirmation() const;
    // The alert of an action the project being recorded refuses.
    QMessageBox* refusalAlert() const;
    ImageLibrarySheet* imageSheet() const;

    // The folder rows' context menu, made afresh; the caller owns it.
    QMenu* makeFolderMenu(const ProjectCollection& folder, QWidget* parent);
    void showImages();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSidebar();
    QWidget* makeGridColumn();
    void startNewRecording();
    void updateNewRecordingButton();
    void rebuildBanners();
    void rebuildLibraryRows();
    void updateFolderList();
    void showFolderMenu(const QUuid& folderID, const QPoint& globalPosition, bool byKeyboard);
    void rebuildGrid();
    // Makes up to `count` of the grid's cards still to be made.
    void addCards(int count);
    void scheduleMoreCards();
    void showEmptyState();
    void syncDialogs();
    void syncSheet();
    void syncConfirmation();
    void syncRefusal();
    QWidget* makeBanner(const HomeBanner& banner);
    void bannerButtonClicked(const HomeBanner& banner, const QString& button);
    void revealProjectsFolder();

    AppModel& m_model;
    DesktopServices& m_desktop;
    HomeModel m_home;
    ThumbnailLoader* m_thumbnails = nullptr;

    QPushButton* m_newRecording = nullptr;
    QToolButton* m_imagesButton = nullptr;
    QVBoxLayout* m_bannerLayout = nullptr;
    QVBoxLayout* m_libraryGroup = nullptr;
    FolderListView* m_folderList = nullptr;
    QAbstractButton* m_newFolder = nullptr;
    QLabel* m_folderHint = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_sort = nullptr;
    QToolButton* m_folderButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_emptyState = nullptr;
    QLabel* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyMessage = nullptr;

    // What the grid's cards were made from: a change of the library that
    // leaves it as it was (the second scan of a launch, a report) keeps them.
    struct GridContent {
        std::vector<ProjectStore::Entry> entries;
        std::vector<std::optional<QUuid>> folderIDs;  // per entry
        std::vector<ProjectCollection> folders;
        std::vector<bool> recorded;  // per entry: here or by another process
        bool operator==(const GridContent&) const = default;
    };
    std::optional<GridContent> m_gridContent;
    size_t m_madeCards = 0;  // of m_gridContent's entries, in order
    quint64 m_gridGeneration = 0;

    QPointer<RenameSheet> m_sheet;
    QString m_sheetIdentity;  // "project", or the folder sheet's identity
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_refusalAlert;
    QPointer<ImageLibrarySheet> m_imageSheet;
    bool m_reloadStarted = false;
};

}  // namespace rendivo
