#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

class QMimeData;
class QPainter;

namespace rendivo {

// One row of the home screen's sidebar: a symbol, the title, and a count
// when there is one, on the accent's soft fill when selected and the
// surface fill while hovered. A row given a drop action accepts dropped text
// (each line one item) and shows no highlight while something is dragged
// over it. GUI thread.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    // Answers whether the drop was taken.
    using DropAction = std::function<bool(const QStringList& texts)>;

    SidebarRow(const QString& title, const QString& symbol, std::optional<int> count, bool selected,
               QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& symbol() const { return m_symbol; }
    std::optional<int> count() const { return m_count; }
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }
    void setDropAction(DropAction action);

    QSize sizeHint() const override;

    // The height of a row in `widget`'s font, and its picture in `box`:
    // shared with the folder list, whose rows look like these.
    static int rowHeight(const QWidget& widget);
    struct Look {
        QString title;
        QString symbol;
        std::optional<int> count;
        bool selected = false;
        bool hovering = false;
    };
    static void paint(QPainter& painter, const QRectF& box, const Look& look, const QWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
    std::optional<int> m_count;
    bool m_selected = false;
    bool m_hovering = false;
    DropAction m_dropAction;
};

// The texts of a drop: one per line of its text, empty lines left out.
QStringList droppedTexts(const QMimeData* data);

}  // namespace rendivo
