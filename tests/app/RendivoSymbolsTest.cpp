/*
 * Checks the symbol table: each name maps to a desktop icon name and to a bundled SVG drawing, and
 * names are drawn as pixmaps in a single colour. Also covers the label helper, which puts a title
 * beside the mapped icon on a QToolButton, and the square icon button, which answers clicks only
 * inside its rounded shape. A name outside the table yields an empty icon name, a null icon and a
 * pixmap with no visible pixel.
 */
#include "app/RendivoIconButtonLabel.h"
#include "app/RendivoSymbols.h"
#include "app/SystemImageLabel.h"

#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Each known symbol needs an icon name, a fallback path that QSvgRenderer can parse, and a
// non-null icon.
TEST(RendivoSymbolsTest, EverySymbolHasAnIconNameAndOurOwnDrawing) {
    const QStringList symbols = RendivoSymbols::knownSymbols();
    ASSERT_FALSE(symbols.isEmpty());
    for (const QString& symbol : symbols) {
        EXPECT_FALSE(RendivoSymbols::iconName(symbol).isEmpty()) << symbol.toStdString();
        QSvgRenderer drawing(RendivoSymbols::fallbackPath(symbol));
        EXPECT_TRUE(drawing.isValid()) << symbol.toStdString();
        EXPECT_FALSE(RendivoSymbols::icon(symbol).isNull()) << symbol.toStdString();
    }
}

TEST(RendivoSymbolsTest, TheScreensSymbolsAreMapped) {
    EXPECT_EQ(RendivoSymbols::iconName(QStringLiteral("web.camera")), QStringLiteral("camera-web"));
    EXPECT_EQ(RendivoSymbols::iconName(QStringLiteral("mic")), QStringLiteral("audio-input-microphone"));
    EXPECT_EQ(RendivoSymbols::iconName(QStringLiteral("keyboard")), QStringLiteral("input-keyboard"));
    EXPECT_EQ(RendivoSymbols::iconName(QStringLiteral("rectangle.dashed.badge.record")), QStringLiteral("media-record"));
}

TEST(RendivoSymbolsTest, PixmapIsTheShapeInOneColour) {
    const QColor green(40, 160, 80);
    const QImage image = RendivoSymbols::pixmap(QStringLiteral("checkmark.circle.fill"), 32, green).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels are compared with green, since antialiased edges have
            // partial alpha. More than 100 such pixels shows the shape was drawn, and a
            // transparent (0, 0) shows it does not fill the square.
            if (c.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(c.rgb(), green.rgb());
            }
        }
    EXPECT_GT(opaque, 100);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(RendivoSymbolsTest, AnUnknownSymbolDrawsNothing) {
    EXPECT_TRUE(RendivoSymbols::iconName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(RendivoSymbols::icon(QStringLiteral("no.such.symbol")).isNull());
    // If this pixmap were null, the loops would run zero times and the case would still pass.
    const QImage image = RendivoSymbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
}

TEST(SystemImageLabelTest, TitleBesideTheMappedIcon) {
    const SystemImageLabel label = systemImageLabel(QStringLiteral("Rename"), QStringLiteral("pencil"));
    EXPECT_EQ(label.title, QStringLiteral("Rename"));
    EXPECT_EQ(label.systemImage, QStringLiteral("pencil"));
    EXPECT_FALSE(label.icon.isNull());

    QToolButton button;
    // applyTo copies the title and icon, sets text-beside-icon, and stores the symbol name in the
    // button's "systemImage" property.
    label.applyTo(button);
    EXPECT_EQ(button.text(), QStringLiteral("Rename"));
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button.property("systemImage").toString(), QStringLiteral("pencil"));

    // A symbol outside the table keeps the title and shows no icon.
    EXPECT_TRUE(systemImageLabel(QStringLiteral("Odd"), QStringLiteral("no.such.symbol")).icon.isNull());
}

TEST(RendivoIconButtonLabelTest, SquareOfItsSideClickableOnItsRoundedShape) {
    RendivoIconButtonLabel button(QStringLiteral("ellipsis"), 28);
    button.show();
    EXPECT_EQ(button.size(), QSize(28, 28));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // (1, 1) lies in the corner of the 28 px square, outside the rounded shape, so it gives no
    // click. (14, 14) is the centre and gives one.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace rendivo::test
