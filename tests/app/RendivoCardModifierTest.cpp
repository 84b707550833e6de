/*
 * Tests RendivoCardModifier, a container that fills a rounded shape. The fill is the tint at 10%
 * opacity, or the palette's surface colour when there is no tint. A border is drawn only while
 * increased contrast is on, and the rounded corners leave the background visible. Layout tests
 * check that the card adds no padding and has a radius of 12.
 */
#include "StyleTestSupport.h"

#include "app/RendivoCardModifier.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStyleFlags.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

struct CardCase {
    std::string_view name;
    std::optional<QColor> tint;
    bool increasedContrast;
};

// Each tint is tested both with and without increased contrast.
const CardCase kCardCases[] = {
    {"plain", std::nullopt, false},
    {"plainIncreasedContrast", std::nullopt, true},
    {"warning", QColor(235, 134, 27), false},
    {"warningIncreasedContrast", QColor(235, 134, 27), true},
};

class RendivoCardModifierTest : public ::testing::TestWithParam<CardCase> {
protected:
    // Increased contrast is global, so it is reset so that later tests start without it.
    ~RendivoCardModifierTest() override { RendivoStyleFlags::setIncreasedContrast(false); }
};

TEST_P(RendivoCardModifierTest, FillByTintAndBorderOnlyWithIncreasedContrast) {
    const CardCase& c = GetParam();
    RendivoStyleFlags::setIncreasedContrast(c.increasedContrast);
    RendivoCardModifier card(c.tint);
    card.setPalette(lightPalette());
    card.resize(100, 60);
    // Computes the expected fill the same way the card must, so the static fillColor and the drawn
    // pixel can both be checked against it.
    const QColor fill = c.tint ? RendivoPalette::withOpacity(*c.tint, 0.1) : RendivoPalette::surface(&card);
    EXPECT_EQ(RendivoCardModifier::fillColor(card.palette(), c.tint), fill);

    const QImage image = drawnOver(card, Qt::white);
    EXPECT_TRUE(sameColour(image.pixelColor(50, 30), over(fill, Qt::white), 1)) << describe(image.pixelColor(50, 30));
    // On the straight left edge: the border, or the plain fill.
    const QColor edge = image.pixelColor(0, 30);
    // The edge pixel may differ from the fill only when the border is drawn.
    EXPECT_EQ(!sameColour(edge, over(fill, Qt::white), 1), c.increasedContrast) << describe(edge);
    // Rounded corners leave what is behind.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(Looks, RendivoCardModifierTest, ::testing::ValuesIn(kCardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RendivoCardModifierLayout, AddsNoPaddingAroundItsContent) {
    RendivoCardModifier card;
    auto* layout = new QVBoxLayout(&card);
    // The layout's margins are zeroed, so equal size hints show that the card itself adds nothing
    // around its content.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Content"), &card);
    layout->addWidget(label);
    card.show();
    EXPECT_EQ(card.sizeHint(), label->sizeHint());
    EXPECT_DOUBLE_EQ(card.radius(), 12.0);
}

}  // namespace
}  // namespace rendivo::test
