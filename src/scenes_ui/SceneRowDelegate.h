#pragma once

#include "scenes/SceneSetupModel.h"

#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>

#include <optional>

namespace rendivo {

// Draws one row of the scene list: the number badge, the name over the
// scene's summary, then at the trailing edge the warning symbols (with
// their tooltips) and the shortcut chip. The texts of the chip name keys
// as the keyboard layout does. GUI thread.
class SceneRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    static constexpr int kVerticalInset = 3;
    static constexpr int kHorizontalInset = 8;
    static constexpr int kBadgeSide = 18;
    static constexpr int kBadgeRadius = 5;
    static constexpr int kBadgeFontPixels = 11;
    static constexpr int kTextSpacing = 1;
    static constexpr int kMinimumGap = 4;
    static constexpr int kSymbolSide = 14;
    static constexpr int kChipHorizontalInset = 5;
    static constexpr int kChipVerticalInset = 2;
    static constexpr int kChipRadius = 4;

    // Where each part of a row goes; a part the row does not show is empty.
    struct Layout {
        QRect badge;
        QRect name;
        QRect summary;
        QRect unavailable;
        QRect conflict;
        QRect chip;
    };

    explicit SceneRowDelegate(HotKey::LayoutKeyName keyNamer, QObject* parent = nullptr);

    Layout layout(const QRect& rect, const SceneRow& row, const QWidget* widget) const;
    // The tooltip of the part under `pos`, if that part has one.
    std::optional<QString> toolTipAt(const QRect& rect, const SceneRow& row, const QWidget* widget,
                                     const QPoint& pos) const;
    static QString unavailableToolTip();
    // The badge's font: a rounded family when the system has one.
    static QFont badgeFont(const QWidget* widget);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QString shortcutText(const SceneRow& row) const;

    HotKey::LayoutKeyName m_keyNamer;
};

}  // namespace rendivo
