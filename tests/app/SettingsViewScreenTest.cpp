#include "app/ElidedLabel.h"
#include "app/PresetsSettingsTab.h"
#include "app/SettingsView.h"

#include "AppFixture.h"
#include "ScreenSizedRun.h"
#include "support/ScrolledContent.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo::test {
namespace {

QString longName(int number) {
    return QStringLiteral("Quarterly walkthrough of the budgeting dashboard for the finance team, part %1").arg(number);
}

constexpr int kCustomPresets = 60;

// The settings window with 60 presets of long names, on the screen this
// process was given: the offscreen platform's own, or the one of
// SettingsWindowOnSmallScreensTest.
class SettingsWindowOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.presetSettings([](AppSettingsData& d) {
            for (int i = 1; i <= kCustomPresets; ++i)
                d.customPresets.push_back(RecordingPreset::capture(longName(i), d));
        });
        view = std::make_unique<SettingsView>(fixture.build(), fixture.desktop);
    }

    void show(SettingsTab tab) {
        view->setSelection(tab);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        if (const std::optional<QSize> asked = askedScreenSize()) {
            ASSERT_EQ(available().size(), *asked);
        }
        ASSERT_NE(area(), nullptr) << "the page scrolls";
    }
    void select(SettingsTab tab) {
        view->setSelection(tab);
        settle();
        ASSERT_NE(area(), nullptr) << "page " << int(tab) << " scrolls";
    }
    // Lets the layouts that changed ask their parents, level by level.
    static void settle() {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QRect available() const { return view->screen()->availableGeometry(); }
    QScrollArea* area() const { return qobject_cast<QScrollArea*>(view->tabs()->currentWidget()); }
    // How high the page shown is at the width it has.
    int pageHeight() const {
        const QWidget* page = area()->widget();
        const int width = area()->viewport()->width();
        return page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    }
    // A click on the middle of `widget` lands on it: it is inside the
    // window and not scrolled out of the page's view.
    bool clickable(QWidget* widget) const {
        QWidget* hit = view->childAt(widget->mapTo(view.get(), widget->rect().center()));
        return hit && (hit == widget || widget->isAncestorOf(hit));
    }
    // The page shown takes the view it is given, and little more: the tab
    // widget's style may give it a pixel or two beyond what it asks for.
    void expectAsHighAsThePage() const {
        EXPECT_GE(area()->viewport()->height(), pageHeight());
        EXPECT_LE(area()->viewport()->height(), pageHeight() + 4);
    }
    void expectOnScreen() const {
        EXPECT_TRUE(available().contains(view->frameGeometry()))
            << "window " << view->frameGeometry().y() << "+" << view->frameGeometry().height() << " on a screen "
            << available().height() << " high, page " << view->tabs()->currentIndex();
    }

    AppFixture fixture;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsWindowOnScreenTest, PresetsScrollInsideTheScreenAndTheKeyboardReachesTheLastAndCreate) {
    ASSERT_NO_FATAL_FAILURE(show(SettingsTab::presets));
    expectOnScreen();
    QScrollArea* scroll = area();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "60 presets are more than a screen";
    QWidget* content = scroll->widget();

    // Every row at its own height, one below the other, inside the scrolled page.
    const QList<QWidget*> rows = content->findChildren<QWidget*>(QStringLiteral("presetRow"));
    ASSERT_EQ(rows.size(), 2 + kCustomPresets);
    expectLaidOutInScrolledContent(*scroll, rows);

    // A long name ends in "…" before the menu and shows whole in its tooltip.
    QWidget* lastRow = rows.last();
    auto* name = lastRow->findChild<ElidedLabel*>(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), longName(kCustomPresets));
    EXPECT_EQ(name->toolTip(), longName(kCustomPresets));
    EXPECT_TRUE(name->displayedText().endsWith(QChar(0x2026))) << name->displayedText().toStdString();
    QToolButton* lastMenu = lastRow->findChild<QToolButton*>();
    ASSERT_NE(lastMenu, nullptr);
    EXPECT_LE(name->mapTo(lastRow, name->rect().topRight()).x(), lastMenu->x());

    // Tab from the first row's menu to the last one's brings it into view.
    rows.first()->findChild<QToolButton*>()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(clickable(lastMenu));
    for (int i = 0; i < 2 * rows.size() && QApplication::focusWidget() != lastMenu; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), lastMenu);
    settle();
    ASSERT_TRUE(clickable(lastMenu));

    // Its menu opens where it is clicked.
    QStringList items;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    items << action->text();
            menu->close();
        }
    });
    poll.start();
    QTest::mouseClick(lastMenu, Qt::LeftButton, {}, lastMenu->rect().center());
    poll.stop();
    EXPECT_EQ(items, QStringList({"Use Now", "Set as Default", "Duplicate", "Rename…", "Update from Current Defaults",
                                  "Delete"}));

    // The next Tab is "Create Preset from Current Defaults", below the rows.
    // The closed menu gives the window its keys back through the window
    // system, which on a busy machine can come after the test goes on: the
    // keys are put back on the menu button, where they were.
    auto* create = content->findChild<QPushButton*>(QStringLiteral("createPreset"));
    ASSERT_NE(create, nullptr);
    QApplication::setActiveWindow(view.get());
    lastMenu->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), lastMenu);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), create);
    settle();
    ASSERT_TRUE(clickable(create));
    QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
    EXPECT_NE(view->findChild<PresetsSettingsTab*>()->sheet(), nullptr);
}

TEST_F(SettingsWindowOnScreenTest, TheWindowIsAsHighAsThePageShown) {
    ASSERT_NO_FATAL_FAILURE(show(SettingsTab::recording));
    expectOnScreen();
    const int recordingHeight = view->height();
    EXPECT_EQ(area()->verticalScrollBar()->maximum(), 0);
    expectAsHighAsThePage();

    ASSERT_NO_FATAL_FAILURE(select(SettingsTab::presets));
    expectOnScreen();
    EXPECT_GT(view->height(), recordingHeight);

    ASSERT_NO_FATAL_FAILURE(select(SettingsTab::recording));
    EXPECT_EQ(view->height(), recordingHeight);
    expectAsHighAsThePage();
}

TEST_F(SettingsWindowOnScreenTest, EveryPageFitsAndEachOfItsControlsComesIntoViewWithTheFocus) {
    ASSERT_NO_FATAL_FAILURE(show(SettingsTab::recording));
    for (int tab = 0; tab < view->tabs()->count(); ++tab) {
        ASSERT_NO_FATAL_FAILURE(select(SettingsTab(tab)));
        expectOnScreen();
        QWidget* content = area()->widget();
        EXPECT_LE(content->width(), area()->viewport()->width()) << "page " << tab;
        int controls = 0;
        for (QWidget* control : content->findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled() || !control->isVisibleTo(content))
                continue;
            ++controls;
            control->setFocus(Qt::OtherFocusReason);
            settle();
            EXPECT_TRUE(clickable(control)) << "page " << tab << ": " << control->metaObject()->className() << " "
                                            << control->objectName().toStdString();
        }
        EXPECT_GT(controls, 0) << "page " << tab;
    }
}

// The same on a common laptop screen and on the smallest screen the home
// window fits on, each run in a process of its own.
TEST(SettingsWindowOnSmallScreensTest, FitsALaptopScreenAndTheSmallestScreen) {
    for (const QSize size : {QSize(1366, 768), QSize(1024, 640)}) {
        const ScreenSizedRun run = runTestsOnScreen(size, QStringLiteral("SettingsWindowOnScreenTest.*"));
        EXPECT_EQ(run.exitCode, 0) << size.width() << "x" << size.height() << "\n" << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << run.output.toStdString();
    }
}

}  // namespace
}  // namespace rendivo::test
