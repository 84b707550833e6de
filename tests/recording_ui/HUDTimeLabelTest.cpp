// The bar's time with tabular digits: texts of the same shape take the same
// width whatever their digits, and the label is never under its minimum.

#include "recording_ui/HUDTimeLabel.h"

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

TEST(HUDTimeLabel, DigitsTakeOneWidthWhateverTheirValue) {
    QFont font;
    font.setPointSize(14);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const int reference = HUDTimeLabel::tabularWidth(metrics, QStringLiteral("0:00.0"));
    for (const char* text : {"1:11.1", "8:88.8", "4:17.7"})
        EXPECT_EQ(HUDTimeLabel::tabularWidth(metrics, QString::fromLatin1(text)), reference) << text;
    EXPECT_GT(HUDTimeLabel::tabularWidth(metrics, QStringLiteral("10:00.0")), reference);
}

TEST(HUDTimeLabel, KeepsItsWidthAsTheTimeRunsAndNeverGoesUnderItsMinimum) {
    HUDTimeLabel label(58);
    QFont font = label.font();
    font.setPointSize(14);
    label.setFont(font);
    label.setText(QStringLiteral("1:11.1"));
    const int width = label.sizeHint().width();
    EXPECT_GE(width, 58);
    EXPECT_GE(label.minimumWidth(), 58);
    label.setText(QStringLiteral("8:08.8"));
    EXPECT_EQ(label.sizeHint().width(), width);
    label.setText(QStringLiteral("1:00:00.0"));
    EXPECT_GE(label.sizeHint().width(),
              HUDTimeLabel::tabularWidth(label.fontMetrics(), QStringLiteral("1:00:00.0")));
}

}  // namespace
