/*
 * Checks the wordmark at both scales through a parameterised suite over kWordmarkCases: mark side,
 * text pixel size, demi-bold weight, negative letter spacing, the gap between mark and text, and
 * "Rendivo" as both text and accessible name. Also checks that the text colour follows the
 * window's palette, and that the mark renders the logo SVG into its square with transparent
 * corners.
 */
#include "StyleTestSupport.h"

#include "app/RendivoMark.h"
#include "app/RendivoPalette.h"
#include "app/RendivoWordmark.h"

#include <QLabel>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// One row per scale: the mark's side, the text's pixel size and the gap between them, all in
// pixels.
struct WordmarkCase {
    std::string_view name;
    RendivoWordmark::Scale scale;
    int mark;
    int text;
    int spacing;
};

const WordmarkCase kWordmarkCases[] = {
    {"toolbar", RendivoWordmark::Scale::toolbar, 16, 15, 7},
    {"header", RendivoWordmark::Scale::header, 26, 28, 11},
};

class RendivoWordmarkTest : public ::testing::TestWithParam<WordmarkCase> {};

TEST_P(RendivoWordmarkTest, MarkTextAndSpacingOfTheScale) {
    const WordmarkCase& c = GetParam();
    RendivoWordmark wordmark(c.scale);
    wordmark.show();
    EXPECT_EQ(wordmark.mark()->size(), QSize(c.mark, c.mark));
    EXPECT_EQ(wordmark.text()->font().pixelSize(), c.text);
    EXPECT_EQ(wordmark.text()->font().weight(), QFont::DemiBold);
    EXPECT_LT(wordmark.text()->font().letterSpacing(), 0.0);
    // right() + 1 is the first pixel after the mark. For example, a 16 px toolbar mark at x 0 ends
    // at 15, so text at x 23 leaves the expected gap of 7.
    EXPECT_EQ(wordmark.text()->x() - (wordmark.mark()->geometry().right() + 1), c.spacing);
    EXPECT_EQ(wordmark.text()->text(), QStringLiteral("Rendivo"));
    EXPECT_EQ(wordmark.accessibleName(), QStringLiteral("Rendivo"));
}

// The name generator uses each row's name, so the cases are listed as toolbar and header.
INSTANTIATE_TEST_SUITE_P(Scales, RendivoWordmarkTest, ::testing::ValuesIn(kWordmarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RendivoWordmarkColour, TextTakesThePrimaryTextOfTheAppearance) {
    QWidget window;
    window.setPalette(lightPalette());
    // The window is the Qt parent, so it deletes the wordmark when it goes.
    auto* wordmark = new RendivoWordmark(RendivoWordmark::Scale::toolbar, &window);
    EXPECT_EQ(wordmark->text()->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The new window palette reaches the child text, which changes from black to the dark
    // palette's primaryText.
    window.setPalette(darkPalette());
    EXPECT_EQ(wordmark->text()->palette().color(QPalette::WindowText),
              RendivoPalette::color(RendivoPalette::Name::primaryText, darkPalette()));
}

TEST(RendivoMarkTest, DrawsOurLogoFittedInItsSquare) {
    QSvgRenderer logo(RendivoMark::logoPath());
    ASSERT_TRUE(logo.isValid());
    RendivoMark mark(26);
    EXPECT_EQ(mark.size(), QSize(26, 26));
    QImage image(mark.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only children are drawn, with no background, so pixels the logo leaves untouched keep the
    // transparent fill.
    mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(13, 4).alpha(), 255);  // inside the logo's face
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);     // outside its rounded corner
}

}  // namespace
}  // namespace rendivo::test
