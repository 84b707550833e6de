/*
 * Checks that DeferredIconStyle hands out standard icons that look exactly like its base style's,
 * yet asks the base for an icon only when that icon is first used. The parameterised case compares
 * each observable of a deferred icon with the same icon from a separate Fusion instance: nullness,
 * sizes, pixmaps at two densities, painting and the disabled mode. CountingStyle wraps Fusion and
 * counts its standardIcon calls. The other tests use that count to show that making an icon reads
 * nothing, that the first query reads it once, and that icons widgets build but never show are
 * never read.
 */
#include "app/DeferredIconStyle.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Fusion, counting the standard icons it is asked for.
class CountingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion instance passed here, so the counting style needs
    // no destructor of its own.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        // The field is mutable because standardIcon is const. Each call through this proxy adds
        // one, whether it comes from the wrapper or from a widget.
        ++asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    mutable int asked = 0;
};

// Draws the icon with QIcon::paint into a transparent side by side image. This path is separate
// from pixmap(), so comparisons cover both ways a widget can draw an icon.
QImage painted(const QIcon& icon, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

struct Case {
    const char* name;
    QStyle::StandardPixmap icon;
    Qt::LayoutDirection direction;
};

// The cases cover icons that depend on direction (the tool bar extension and the back arrow in
// right-to-left), a line edit icon, a message box icon and a title bar icon. They also cover
// SP_CustomBase, which names no standard icon, so the deferred icon must match whatever the base
// returns for it, including nullness.
constexpr Case kCases[] = {
    {"toolBarExtension", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
    {"toolBarExtensionRightToLeft", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
    {"clearButton", QStyle::SP_LineEditClearButton, Qt::LeftToRight},
    {"warning", QStyle::SP_MessageBoxWarning, Qt::LeftToRight},
    {"backArrowRightToLeft", QStyle::SP_ArrowBack, Qt::RightToLeft},
    {"titleBarClose", QStyle::SP_TitleBarCloseButton, Qt::LeftToRight},
    {"noSuchIcon", QStyle::SP_CustomBase, Qt::LeftToRight},
};

class DeferredIconStyleCase : public ::testing::TestWithParam<Case> {};

TEST_P(DeferredIconStyleCase, DrawsWhatTheBaseStyleDraws) {
    const Case& c = GetParam();
    // The style under test wraps base, while reference is a second Fusion instance. The expected
    // icon therefore never passes through the style being checked.
    auto* base = QStyleFactory::create(QStringLiteral("fusion"));
    const std::unique_ptr<QStyle> reference(QStyleFactory::create(QStringLiteral("fusion")));
    DeferredIconStyle style(base);
    QStyleOption option;
    // The option's direction is what selects the mirrored icons in the right-to-left cases.
    option.direction = c.direction;
    const QIcon deferred = style.standardIcon(c.icon, &option);
    const QIcon expected = reference->standardIcon(c.icon, &option);

    EXPECT_EQ(deferred.isNull(), expected.isNull());
    EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
    // Each size is checked at density 1 and 2, painted, and disabled; every failure message
    // carries the side.
    for (const int side : {16, 24, 32}) {
        EXPECT_EQ(deferred.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side))) << side;
        EXPECT_EQ(deferred.pixmap(side).toImage(), expected.pixmap(side).toImage()) << side;
        EXPECT_EQ(deferred.pixmap(QSize(side, side), 2.0).toImage(), expected.pixmap(QSize(side, side), 2.0).toImage())
            << side << " at twice the density";
        EXPECT_EQ(painted(deferred, side), painted(expected, side)) << side;
        EXPECT_EQ(deferred.pixmap(side, QIcon::Disabled).toImage(), expected.pixmap(side, QIcon::Disabled).toImage())
            << side << " disabled";
    }
    // A copy made before the icon was read draws it too.
    const QIcon copy = style.standardIcon(c.icon, &option);
    // The icon is copied before anything has read it, so the copy has to read the icon from the
    // base on its own first use.
    const QIcon copyOfCopy = copy;
    EXPECT_EQ(copyOfCopy.pixmap(16).toImage(), expected.pixmap(16).toImage());
}

INSTANTIATE_TEST_SUITE_P(DeferredIconStyleTest, DeferredIconStyleCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Creating the icon must not ask the base. isNull is the first query and triggers the single read,
// and the later pixmap and paint calls reuse that result, so the count stays at 1.
TEST(DeferredIconStyleTest, AnIconIsReadOnceWhenFirstNeeded) {
    auto* counting = new CountingStyle;
    DeferredIconStyle style(counting);
    const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(counting->asked, 0);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(counting->asked, 1);
    icon.pixmap(16);
    painted(icon, 24);
    EXPECT_EQ(counting->asked, 1);
}

// A menu bar, a tool bar and a search field with its clear button each ask
// for an icon that stays hidden while the window opens.
TEST(DeferredIconStyleTest, HiddenIconsOfWidgetsAreNotRead) {
    // The current style's name is kept so it can be restored. The application takes ownership of
    // the deferred style installed next.
    const QString previous = QApplication::style()->name();
    auto* counting = new CountingStyle;
    QApplication::setStyle(new DeferredIconStyle(counting));
    {
        QWidget window;
        QMenuBar menuBar(&window);
        menuBar.addMenu(QStringLiteral("File"));
        QToolBar toolBar(&window);
        toolBar.addAction(QStringLiteral("Whiteboard Images"));
        QLineEdit search(&window);
        search.setClearButtonEnabled(true);
        window.resize(600, 200);
        // grab paints every visible widget off screen. A count of 0 afterwards shows that building
        // and painting these widgets read no icon.
        window.grab();
        EXPECT_EQ(counting->asked, 0);

        // The tool bar's extension button is found by its internal object name. Reading its pixmap
        // is the icon's first use and adds exactly one.
        auto* extension = toolBar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(extension, nullptr);
        EXPECT_FALSE(extension->icon().pixmap(16).isNull());
        EXPECT_EQ(counting->asked, 1);
    }
    // A fresh style of the remembered name replaces the deferred one, so later tests do not run
    // under the counting style.
    QApplication::setStyle(QStyleFactory::create(previous));
}

}  // namespace
}  // namespace rendivo::test
