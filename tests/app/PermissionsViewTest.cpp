/*
 * Tests PermissionsView over an AppFixture model whose probe starts as a fresh installation. Each
 * row's status text, colour and visible buttons follow its kind and status, and the rows stack 12
 * px apart in a centred column no wider than kMaximumColumnWidth. Clicking a row's buttons goes
 * through the fake probe and desktop, whose recorded calls and set answers the tests check. Return
 * leaves for home and marks onboarding done, which a rebuilt model keeps. The background colour
 * under both palettes is checked, and a picture can be saved on request.
 */
#include "AppFixture.h"
#include "StyleTestSupport.h"

#include "app/ContentView.h"
#include "app/PermissionRow.h"
#include "app/PermissionsView.h"
#include "app/RendivoButton.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// A first launch: nothing asked yet, no X11 capture and no key capture.
void freshInstallation(FakePermissionProbe& probe) {
    // Screen and key capture start denied and both devices unasked; with the screen denied, the
    // model's first route is this screen.
    probe.set(PermissionKind::screenRecording, PermissionStatus::denied);
    probe.set(PermissionKind::camera, PermissionStatus::notDetermined);
    probe.set(PermissionKind::microphone, PermissionStatus::notDetermined);
    probe.set(PermissionKind::accessibility, PermissionStatus::denied);
}

class PermissionsViewTest : public ::testing::Test {
protected:
    // The probe is set before build() so the model's first reading sees the fresh installation.
    PermissionsViewTest() {
        freshInstallation(app.probe);
        app.build();
        view = std::make_unique<PermissionsView>(*app.model);
        // The light palette fixes the colours the row tests compare against.
        view->setPalette(lightPalette());
        view->resize(1180, 760);
        view->show();
        // The scroll area settles its layout through posted events.
        QCoreApplication::processEvents();
    }

    PermissionRow* row(PermissionKind kind) const {
        // Returns null when no row has the kind.
        for (PermissionRow* r : view->findChildren<PermissionRow*>())
            if (r->kind() == kind)
                return r;
        return nullptr;
    }
    static QString statusOf(PermissionRow* r) { return r->findChild<QLabel*>(QStringLiteral("status"))->text(); }
    static QColor statusColourOf(PermissionRow* r) {
        return r->findChild<QLabel*>(QStringLiteral("status"))->palette().color(QPalette::WindowText);
    }
    static bool shows(PermissionRow* r, const char* name) {
        auto* child = r->findChild<QWidget*>(QString::fromLatin1(name));
        // False for a missing child as well as a hidden one; isVisible also needs the view shown,
        // which the constructor does.
        return child && child->isVisible();
    }
    // The column that holds the header, the rows and the buttons.
    QWidget* rows0Parent() const { return row(PermissionKind::screenRecording)->parentWidget(); }
    QWidget* named(const char* name) const { return view->findChild<QWidget*>(QString::fromLatin1(name)); }

    // Declared before view, so the view is destroyed before the model it reads.
    AppFixture app;
    // Held by pointer so that a test can destroy the view before rebuilding the model.
    std::unique_ptr<PermissionsView> view;
};

struct RowCase {
    std::string_view name;
    PermissionKind kind;
    QString status;
    // The palette role the status text is drawn in.
    Name colour;
    bool request;
    bool openSettings;
    bool optional;
};

// Denied reads Not Allowed, in the destructive colour only for the screen, the one required kind;
// unasked devices read Not Requested; every fresh row offers both buttons.
const RowCase kFreshRows[] = {
    {"screenRecording", PermissionKind::screenRecording, "Not Allowed", Name::destructive, true, true, false},
    {"camera", PermissionKind::camera, "Not Requested", Name::secondaryText, true, true, true},
    {"microphone", PermissionKind::microphone, "Not Requested", Name::secondaryText, true, true, true},
    {"accessibility", PermissionKind::accessibility, "Not Allowed", Name::secondaryText, true, true, true},
};

class FreshInstallationRowTest : public PermissionsViewTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(FreshInstallationRowTest, StatusColourButtonsAndBadge) {
    const RowCase& c = GetParam();
    PermissionRow* r = row(c.kind);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(statusOf(r), c.status);
    EXPECT_EQ(statusColourOf(r), RendivoPalette::color(c.colour, r));
    EXPECT_EQ(shows(r, "request"), c.request);
    EXPECT_EQ(shows(r, "openSettings"), c.openSettings);
    EXPECT_EQ(shows(r, "optionalBadge"), c.optional);
    EXPECT_EQ(r->findChild<QLabel*>(QStringLiteral("title"))->text(), PermissionRow::title(c.kind));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FreshInstallationRowTest, ::testing::ValuesIn(kFreshRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PermissionsViewTest, RowsInTheOrderOfTheKindsUnderTheWelcome) {
    // The rows are expected in the order of allPermissionKinds as findChildren returns them.
    const QList<PermissionRow*> rows = view->findChildren<PermissionRow*>();
    ASSERT_EQ(rows.size(), 4);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->kind(), allPermissionKinds[size_t(i)]);
        if (i > 0) {
            // QRect's bottom() is y + height - 1, so the gap is y minus bottom minus 1; a row
            // ending at bottom 149 and the next starting at 162 leave 12.
            EXPECT_EQ(rows[i]->y() - rows[i - 1]->geometry().bottom() - 1, 12);
        }
    }
    EXPECT_EQ(qobject_cast<QLabel*>(named("welcome"))->text(), QStringLiteral("Welcome to Rendivo"));
    EXPECT_TRUE(qobject_cast<QLabel*>(named("intro"))->text().startsWith(QStringLiteral("Linux desktops decide")));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Permissions"));
}

TEST_F(PermissionsViewTest, ColumnIsAtMost720WideAndCentred) {
    QWidget* column = rows0Parent();
    EXPECT_LE(column->width(), PermissionsView::kMaximumColumnWidth);
    const int left = column->x();
    // The right margin is what is left of the viewport after the column's last pixel.
    const int right = view->viewport()->width() - column->geometry().right() - 1;
    // One pixel is allowed for an odd spare width: 451 px splits as 225 and 226.
    EXPECT_LE(std::abs(left - right), 1);
}

TEST_F(PermissionsViewTest, RefusedDevicesOfferOnlyTheSettingsAndAllowedRowsNothing) {
    app.probe.set(PermissionKind::camera, PermissionStatus::denied);
    app.probe.set(PermissionKind::microphone, PermissionStatus::denied);
    app.probe.set(PermissionKind::accessibility, PermissionStatus::granted);
    // The refresh button makes the view read the probe's new statuses.
    qobject_cast<QAbstractButton*>(named("refreshStatus"))->click();

    // Denied devices offer only the settings button, unlike the denied screen and key capture of a
    // fresh start, which also offer a request.
    for (PermissionKind kind : {PermissionKind::camera, PermissionKind::microphone}) {
        EXPECT_EQ(statusOf(row(kind)), QStringLiteral("Not Allowed"));
        EXPECT_EQ(statusColourOf(row(kind)), RendivoPalette::secondaryText(row(kind)));
        EXPECT_FALSE(shows(row(kind), "request"));
        EXPECT_TRUE(shows(row(kind), "openSettings"));
    }
    PermissionRow* allowed = row(PermissionKind::accessibility);
    EXPECT_EQ(statusOf(allowed), QStringLiteral("Allowed"));
    EXPECT_EQ(statusColourOf(allowed), RendivoPalette::success(allowed));
    EXPECT_FALSE(shows(allowed, "request"));
    EXPECT_FALSE(shows(allowed, "openSettings"));
}

TEST_F(PermissionsViewTest, RequestAsksAndTheRowFollowsTheAnswer) {
    // The answer is set before the click, so the request returns granted.
    app.probe.setRequestAnswer(PermissionKind::camera, PermissionStatus::granted);
    app.probe.clearCalls();
    qobject_cast<QAbstractButton*>(row(PermissionKind::camera)->findChild<QWidget*>(QStringLiteral("request")))
        ->click();
    // Waited for because the row changes only once the request has answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusOf(row(PermissionKind::camera)) == QStringLiteral("Allowed"); }));
    EXPECT_TRUE(app.probe.calls().contains(QStringLiteral("request camera")));

    // A refusal leaves the row ready for another try.
    app.probe.setRequestAnswer(PermissionKind::microphone, PermissionStatus::denied);
    qobject_cast<QAbstractButton*>(row(PermissionKind::microphone)->findChild<QWidget*>(QStringLiteral("request")))
        ->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return statusOf(row(PermissionKind::microphone)) == QStringLiteral("Not Allowed"); }));
    EXPECT_TRUE(shows(row(PermissionKind::microphone), "openSettings"));
}

TEST_F(PermissionsViewTest, OpenSettingsShowsTheDesktopsAnswerWhenThereIsOne) {
    auto* open = qobject_cast<QAbstractButton*>(
        row(PermissionKind::screenRecording)->findChild<QWidget*>(QStringLiteral("openSettings")));
    open->click();
    EXPECT_EQ(app.desktop.calls(), QStringList{QStringLiteral("openSettings screenRecording")});
    // With no answer from the desktop, no message box appears.
    EXPECT_EQ(view->findChild<QMessageBox*>(), nullptr);

    // Once the desktop answers with text, the view shows it in a message box that is a child of
    // the view.
    app.desktop.setSettingsAnswer(QStringLiteral("Log in with an X11 session."));
    open->click();
    auto* note = view->findChild<QMessageBox*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Log in with an X11 session."));
    note->close();
}

TEST_F(PermissionsViewTest, ReturnContinuesHomeAndTheNextStartOpensHome) {
    // The route is set first so that the move to home can be seen.
    app.model->setRoute(AppRoute::permissions());
    // Return from a button that does not take it itself.
    named("refreshStatus")->setFocus();
    QTest::keyClick(named("refreshStatus"), Qt::Key_Return);
    EXPECT_EQ(app.model->route(), AppRoute::home());
    // Finishing stores hasCompletedOnboarding in the settings, which the rebuilt model below reads
    // again.
    EXPECT_TRUE(app.model->settings().data().hasCompletedOnboarding);

    // The view goes before the model it refers to; build() then starts over with the same probe
    // and settings.
    view.reset();
    app.model.reset();
    app.build();
    // The screen is still denied, yet with onboarding done the start opens home instead of this
    // screen.
    EXPECT_EQ(app.model->permissions().status(PermissionKind::screenRecording), PermissionStatus::denied);
    EXPECT_EQ(app.model->route(), AppRoute::home());
}

TEST_F(PermissionsViewTest, AFirstStartWithoutScreenRecordingOpensThisScreen) {
    EXPECT_EQ(app.model->route(), AppRoute::permissions());
    // Even with an empty RouteScreens, the content view shows a PermissionsView for the
    // permissions route.
    ContentView content(*app.model, app.desktop, RouteScreens{});
    EXPECT_NE(qobject_cast<PermissionsView*>(content.currentScreen()), nullptr);
}

TEST_F(PermissionsViewTest, PaintsTheBackgroundOfTheAppearance) {
    for (const QPalette& palette : {darkPalette(), lightPalette()}) {
        view->setPalette(palette);
        // Pixel (2,2) lies in the corner, away from the rows, so it shows the background.
        const QColor corner = view->grab().toImage().pixelColor(2, 2);
        EXPECT_EQ(corner.rgb(), RendivoPalette::color(Name::background, palette).rgb()) << describe(corner);
    }
}

TEST_F(PermissionsViewTest, Picture) {
    const QImage picture = view->grab().toImage();
    // The grab is in device pixels: the logical size times the device pixel ratio.
    EXPECT_EQ(picture.size(), view->size() * view->devicePixelRatioF());
    // For looking at it: RENDIVO_SCREENSHOT_DIR=/tmp PermissionsViewTest --gtest_filter=*Picture
    const QString folder = qEnvironmentVariable("RENDIVO_SCREENSHOT_DIR");
    // Pictures are written only when the folder is given, the light one first and then the dark
    // one.
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/permissions.png")));
        view->setPalette(darkPalette());
        EXPECT_TRUE(view->grab().save(folder + QStringLiteral("/permissions-dark.png")));
    }
}

}  // namespace
}  // namespace rendivo::test
