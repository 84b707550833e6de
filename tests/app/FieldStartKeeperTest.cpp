#include "app/FieldStartKeeper.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

const QString kLongName =
    QStringLiteral("Quarterly onboarding walkthrough: reimbursements, approvals and the ledger, part 12");

struct FocusOutCase {
    std::string_view name;
    Qt::FocusReason reason;
    bool showsStart;
};

// Leaving the field shows the name's start again; a window switch or a menu
// over the field leaves the cursor where the person was typing.
const FocusOutCase kFocusOutCases[] = {
    {"Tab", Qt::TabFocusReason, true},
    {"Click", Qt::MouseFocusReason, true},
    {"Other", Qt::OtherFocusReason, true},
    {"WindowSwitch", Qt::ActiveWindowFocusReason, false},
    {"MenuOverIt", Qt::PopupFocusReason, false},
};

class FieldStartKeeperTest : public ::testing::TestWithParam<FocusOutCase> {};

TEST_P(FieldStartKeeperTest, ANameShowsItsStartUnlessBeingTyped) {
    const FocusOutCase& c = GetParam();
    QLineEdit field;
    field.resize(160, field.sizeHint().height());
    field.setText(kLongName);
    FieldStartKeeper::attach(field);
    EXPECT_EQ(field.cursorPosition(), 0) << "a name set before";

    // Typing behaves as in any field, at the end too.
    field.end(false);
    QTest::keyClicks(&field, QStringLiteral(" and 13"));
    EXPECT_EQ(field.text(), kLongName + QStringLiteral(" and 13"));
    EXPECT_EQ(field.cursorPosition(), field.text().size());

    QFocusEvent out(QEvent::FocusOut, c.reason);
    QCoreApplication::sendEvent(&field, &out);
    EXPECT_EQ(field.cursorPosition() == 0, c.showsStart) << field.cursorPosition();

    field.end(false);
    field.setText(kLongName);
    EXPECT_EQ(field.cursorPosition(), 0) << "a name set later";
}

INSTANTIATE_TEST_SUITE_P(FieldStartKeeper, FieldStartKeeperTest, ::testing::ValuesIn(kFocusOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field destroyed while it has the keys gives them up from QWidget's
// destructor, when it is no longer a line edit; nothing of it is touched then
// (the sanitizer build reports a call into the destroyed line edit).
TEST(FieldStartKeeperEnd, AFieldDestroyedWithTheKeys) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setText(kLongName);
    FieldStartKeeper::attach(*field);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());
    delete field;
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

}  // namespace
}  // namespace rendivo::test
