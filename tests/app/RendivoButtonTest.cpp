/*
 * Tests RendivoButtonStyle's look, which depends only on role, state and palette, and then a
 * RendivoButton widget drawn into images. The pure checks cover fills, labels, borders, opacity,
 * scale, padding and fonts under the light test palette. The widget checks cover dimming when
 * disabled, the tertiary hover easing in and out, the increased-contrast border, clicks outside
 * the rounded shape, the pressed look, the dark palette, the size hint and labels that are not
 * elided. The increased-contrast flag is global, so each fixture clears it when it ends.
 */
#include "StyleTestSupport.h"

#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStyleFlags.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

using Role = RendivoButtonStyle::Role;
using Size = RendivoButtonStyle::Size;
using State = RendivoButtonStyle::State;

// named resolves a palette name under the light test palette, and at applies an opacity on top of
// it.
QColor named(Name name) { return RendivoPalette::color(name, lightPalette()); }
QColor at(Name name, qreal opacity) { return RendivoPalette::withOpacity(named(name), opacity); }

// The size is fixed at regular, since fill, label, border and scale are checked only by role and
// state.
RendivoButtonStyle::Look lookOf(Role role, State state) { return RendivoButtonStyle{role, Size::regular}.look(state, lightPalette()); }

constexpr Role kRoles[] = {Role::primary, Role::secondary, Role::tertiary, Role::destructive, Role::recording};

// Disabling keeps fill, label and border the same whether hovered or not. Only the opacity drops,
// from 1.0 to 0.45.
TEST(RendivoButtonStyleTest, DisabledKeepsEveryRolesColoursAt45Percent) {
    for (Role role : kRoles)
        for (bool hovered : {false, true}) {
            const auto enabled = lookOf(role, {.hovered = hovered});
            const auto disabled = lookOf(role, {.hovered = hovered, .enabled = false});
            EXPECT_EQ(disabled.fill, enabled.fill) << int(role);
            EXPECT_EQ(disabled.label, enabled.label) << int(role);
            EXPECT_EQ(disabled.border, enabled.border) << int(role);
            EXPECT_DOUBLE_EQ(enabled.opacity, 1.0);
            EXPECT_DOUBLE_EQ(disabled.opacity, 0.45);
        }
}

struct FillCase {
    std::string_view name;
    Role role;
    State state;
    QColor fill;
    QColor label;
};

// Pressed wins over hover for primary and destructive, 0.8 against 0.9. A pressed secondary looks
// like a normal one. Tertiary has no fill until hovered, when it shows the surface colour.
// Destructive and recording draw white labels.
const FillCase kFills[] = {
    {"primary", Role::primary, {}, named(Name::accent), named(Name::onAccent)},
    {"primaryHovered", Role::primary, {.hovered = true}, at(Name::accent, 0.9), named(Name::onAccent)},
    {"primaryPressedWinsOverHover", Role::primary, {.hovered = true, .pressed = true}, at(Name::accent, 0.8),
     named(Name::onAccent)},
    {"secondary", Role::secondary, {}, named(Name::elevatedFill), named(Name::primaryText)},
    {"secondaryHovered", Role::secondary, {.hovered = true}, at(Name::elevatedFill, 0.85), named(Name::primaryText)},
    {"secondaryPressedAsNormal", Role::secondary, {.pressed = true}, named(Name::elevatedFill),
     named(Name::primaryText)},
    {"tertiaryHasNoFill", Role::tertiary, {}, QColor(Qt::transparent), named(Name::secondaryText)},
    {"tertiaryPressedHasNoFill", Role::tertiary, {.pressed = true}, QColor(Qt::transparent),
     named(Name::secondaryText)},
    {"tertiaryHovered", Role::tertiary, {.hovered = true}, named(Name::surface), named(Name::primaryText)},
    {"destructive", Role::destructive, {}, named(Name::destructive), Qt::white},
    {"destructivePressed", Role::destructive, {.hovered = true, .pressed = true}, at(Name::destructive, 0.8),
     Qt::white},
    {"recordingHovered", Role::recording, {.hovered = true}, at(Name::recording, 0.92), Qt::white},
    {"recordingPressed", Role::recording, {.pressed = true}, at(Name::recording, 0.8), Qt::white},
};

class RendivoButtonFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(RendivoButtonFillTest, FillAndLabelByRoleAndState) {
    const FillCase& c = GetParam();
    const auto look = lookOf(c.role, c.state);
    // Every fully transparent fill is compared as Qt::transparent, because transparent colours may
    // differ in their colour channels.
    EXPECT_EQ(look.fill.alpha() == 0 ? QColor(Qt::transparent) : look.fill, c.fill) << describe(look.fill);
    EXPECT_EQ(look.label, c.label) << describe(look.label);
    // Pressing scales every role to 0.985.
    EXPECT_DOUBLE_EQ(look.scale, c.state.pressed ? 0.985 : 1.0);
}

INSTANTIATE_TEST_SUITE_P(Roles, RendivoButtonFillTest, ::testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty border means no border is drawn.
struct BorderCase {
    std::string_view name;
    Role role;
    bool increasedContrast;
    std::optional<Name> border;
};

// With increased contrast, every role listed here gets a secondaryText border. Without it, only
// secondary has a border, the hairline.
const BorderCase kBorders[] = {
    {"secondaryHairline", Role::secondary, false, Name::hairline},
    {"secondaryIncreasedContrast", Role::secondary, true, Name::secondaryText},
    {"primaryNone", Role::primary, false, std::nullopt},
    {"primaryIncreasedContrast", Role::primary, true, Name::secondaryText},
    {"tertiaryNone", Role::tertiary, false, std::nullopt},
    {"recordingIncreasedContrast", Role::recording, true, Name::secondaryText},
};

class RendivoButtonBorderTest : public ::testing::TestWithParam<BorderCase> {};

TEST_P(RendivoButtonBorderTest, BorderRule) {
    const BorderCase& c = GetParam();
    const auto look = lookOf(c.role, {.increasedContrast = c.increasedContrast});
    ASSERT_EQ(look.border.has_value(), c.border.has_value());
    if (c.border) {
        EXPECT_EQ(*look.border, named(*c.border));
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, RendivoButtonBorderTest, ::testing::ValuesIn(kBorders),
                         [](const auto& info) { return std::string(info.param.name); });

// Regular padding is 13 by 6 and large is 18 by 10. The large font is bigger than the regular one,
// which is DemiBold.
TEST(RendivoButtonStyleTest, SizesSetFontAndPadding) {
    const QFont base = QApplication::font();
    const RendivoButtonStyle regular{Role::primary, Size::regular};
    const RendivoButtonStyle large{Role::primary, Size::large};
    EXPECT_EQ(regular.padding(), QMargins(13, 6, 13, 6));
    EXPECT_EQ(large.padding(), QMargins(18, 10, 18, 10));
    EXPECT_EQ(regular.font(base).weight(), QFont::DemiBold);
    EXPECT_LT(regular.font(base).pointSizeF(), large.font(base).pointSizeF());
}

// A button on a white container under the light test palette.
class RendivoButtonWidgetTest : public ::testing::Test {
protected:
    // A primary "Continue" button, 120×36, inside a 200×60 container that carries the light
    // palette.
    RendivoButtonWidgetTest() {
        container.setPalette(lightPalette());
        container.resize(200, 60);
        button = new RendivoButton(QStringLiteral("Continue"), Role::primary, Size::regular, &container);
        button->resize(120, 36);
        container.show();
    }
    // Increased contrast is a process-wide flag, so it is reset here so that later tests start
    // without it.
    ~RendivoButtonWidgetTest() override { RendivoStyleFlags::setIncreasedContrast(false); }

    // A point in the fill, clear of the label and the rounded corners.
    QColor fillPixel(const QColor& background = Qt::white) {
        return drawnOver(*button, background).pixelColor(5, button->height() / 2);
    }

    // Sends enter and leave events straight to the button instead of moving the real pointer.
    void hover(bool on) {
        if (on) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
        }
    }

    QWidget container;
    RendivoButton* button;
};

// The expected colour is the fill at 0.45 opacity blended over white. Enabling the button again
// must bring back the full fill.
TEST_F(RendivoButtonWidgetTest, DisabledIsDrawnAt45PercentOverWhatIsBehind) {
    for (Role role : {Role::primary, Role::destructive, Role::recording}) {
        button->setRole(role);
        button->setEnabled(false);
        const QColor fill = button->currentLook().fill;
        const QColor expected = over(RendivoPalette::withOpacity(fill, 0.45), Qt::white);
        EXPECT_TRUE(sameColour(fillPixel(), expected)) << describe(fillPixel()) << " vs " << describe(expected);
        button->setEnabled(true);
        EXPECT_TRUE(sameColour(fillPixel(), over(fill, Qt::white))) << describe(fillPixel());
    }
}

TEST_F(RendivoButtonWidgetTest, TertiaryShowsTheSurfaceOnlyOnceHovered) {
    button->setRole(Role::tertiary);
    // A grey background shows through, because an unhovered tertiary button draws no fill.
    const QColor grey(0x80, 0x80, 0x80);
    EXPECT_TRUE(sameColour(fillPixel(grey), grey));
    EXPECT_EQ(button->currentLook().label, named(Name::secondaryText));

    hover(true);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->currentLook().label, named(Name::primaryText));
    // The hovered fill is the surface colour blended over the grey. The waits give the easing time
    // to finish both ways.
    const QColor hovered = over(named(Name::surface), grey);
    // The hover eases in over 0.12 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameColour(fillPixel(grey), hovered); }, 5000))
        << describe(fillPixel(grey));

    hover(false);
    EXPECT_FALSE(button->isHovered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameColour(fillPixel(grey), grey); }, 5000));
}

TEST_F(RendivoButtonWidgetTest, IncreasedContrastDrawsABorderOnAPrimaryButton) {
    // The pixel on the left edge changes once the border is drawn.
    const QColor edgeBefore = drawnOver(*button, Qt::white).pixelColor(0, button->height() / 2);
    RendivoStyleFlags::setIncreasedContrast(true);
    const QColor edgeAfter = drawnOver(*button, Qt::white).pixelColor(0, button->height() / 2);
    EXPECT_NE(edgeBefore, edgeAfter);
    EXPECT_EQ(button->currentLook().border, named(Name::secondaryText));
}

TEST_F(RendivoButtonWidgetTest, ClicksCountOnlyInsideTheRoundedShape) {
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // (0, 0) would mean the centre to QTest.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
    // (1, 1) lies outside the rounded corner, so the press makes no click. The centre does make
    // one.
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(RendivoButtonWidgetTest, PressedLooksScaledAndDarker) {
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_DOUBLE_EQ(button->currentLook().scale, 0.985);
    EXPECT_EQ(button->currentLook().fill, at(Name::accent, 0.8));
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_DOUBLE_EQ(button->currentLook().scale, 1.0);
}

TEST_F(RendivoButtonWidgetTest, DarkWindowPaletteDrawsTheDarkAccent) {
    // The palette is set on the container, and the button inherits it without any call of its own.
    container.setPalette(darkPalette());
    const QColor dark = RendivoPalette::color(Name::accent, darkPalette());
    EXPECT_TRUE(sameColour(fillPixel(), dark)) << describe(fillPixel()) << " vs " << describe(dark);
}

TEST_F(RendivoButtonWidgetTest, SizeHintHoldsTheLabelAndPadding) {
    const QFontMetricsF metrics(button->buttonStyle().font(button->font()));
    // The width is the label's rounded-up advance plus 26, twice the 13 px regular padding.
    EXPECT_EQ(button->sizeHint().width(), std::ceil(metrics.horizontalAdvance(QStringLiteral("Continue"))) + 26);
    const int regular = button->sizeHint().height();
    button->setButtonStyle({Role::primary, Size::large});
    EXPECT_GT(button->sizeHint().height(), regular);
    button->setSymbol(QStringLiteral("plus"));
    // Adding a symbol widens the hint by more than 10 px beyond label and padding.
    EXPECT_GT(button->sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("Continue")) + 36);
}

TEST_F(RendivoButtonWidgetTest, ALabelThatFitsItsSizeHintIsNotShortened) {
    // Measured in the picture: an ellipsis darkens the last third of the label.
    for (const QString& text : {QStringLiteral("Request"), QStringLiteral("Open Settings"), QStringLiteral("Continue")}) {
        RendivoButton fitted(text, Role::secondary);
        fitted.resize(fitted.sizeHint());
        RendivoButton roomy(text, Role::secondary);
        // The roomy button is 60 px wider. Cropping from x = 30, half of that, lines its centred
        // label up with the fitted one.
        roomy.resize(fitted.sizeHint() + QSize(60, 0));
        const QImage a = drawnOver(fitted, Qt::white);
        const QImage b = drawnOver(roomy, Qt::white).copy(30, 0, a.width(), a.height());
        // The same label, centred in both: the middle strips match.
        EXPECT_EQ(a.copy(13, 0, a.width() - 26, a.height()), b.copy(13, 0, a.width() - 26, a.height()))
            << text.toStdString();
    }
}

}  // namespace
}  // namespace rendivo::test
