#pragma once

#include "app/ImageImportPanel.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace rendivo {

class AssetLibrary;
class DesktopServices;
class ThumbnailLoader;

// The sheet in which the user prepares the whiteboard's images before a
// take: the library's images as a grid of thumbnails, "Add Images…", and per
// image "Show in Folder" and "Remove from Library". It keeps no data of its
// own and follows every change of the library. "Done" (Return) asks the
// caller to close it. GUI thread; the library and the desktop services must
// outlive it.
class ImageLibrarySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kGridMinimumHeight = 200;
    static constexpr int kGridMaximumHeight = 420;

    // `chooseFiles` stands in for the standard picker when given.
    ImageLibrarySheet(AssetLibrary& library, DesktopServices& desktop, ChooseImageFiles chooseFiles = {},
                      QWidget* parent = nullptr);

    static QString emptyText();

    // "Add Images…": the picker, then the import of what was chosen.
    void addImages();
    bool showsEmptyState() const;
    QWidget* grid() const { return m_grid; }
    QPushButton* doneButton() const { return m_done; }

signals:
    void closeRequested();

public slots:
    void reject() override;

private:
    void rebuild();
    void showItemMenu(const QString& path, const QPoint& globalPos);

    AssetLibrary& m_library;
    DesktopServices& m_desktop;
    ChooseImageFiles m_chooseFiles;
    ThumbnailLoader* m_loader = nullptr;
    QStackedWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_done = nullptr;
};

}  // namespace rendivo
