// The "Hand Controls" row and the hand settings popover on the New Recording
// form: what the row shows for each camera state, mode and calibration, the
// calibration sheet opened at once from the row and after the popover's
// wait, the per-camera calibrations, the popover's sections, and the row on
// a system without hand tracking, told by the detector after the screen is up.

#include "AccessibleTree.h"
#include "CameraDouble.h"
#include "FormFixture.h"

#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "recording_ui/CameraPreviewView.h"
#include "recording_ui/FormGroup.h"
#include "recording_ui/HandCalibrationSheet.h"
#include "recording_ui/HandControlsRow.h"
#include "recording_ui/HandSettingsPopover.h"
#include "recording_ui/NewRecordingStart.h"
#include "recording_ui/NewRecordingView.h"
#include "platform/NullHandPoseDetector.h"
#include "platform/ScriptedHandPoseDetector.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QLabel>
#include <QPushButton>

using namespace rendivo;
using namespace rendivo::test;

namespace {

using Status = HandControlsModel::Status;

// Four corners that map onto the screen, and four that do not (all on one line).
HandCalibration calibrationFor(const QString& camera, bool usable = true) {
    // The usable points form a square. The unusable ones lie on one line, so they give no mapping.
    // The creation time is fixed so stored values compare exactly.
    HandCalibration c;
    c.deviceID = camera;
    c.cameraPoints = usable ? std::vector<QPointF>{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}
                            : std::vector<QPointF>{{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}};
    c.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return c;
}

// Sets hand support before any form is shown, and lists two cameras with "a" as the default.
class HandFixture : public FormFixture {
public:
    explicit HandFixture(HandControlsSupport support = HandControlsSupport::available()) {
        FormFixture::hands = support;
        app.devices.setVideo({device("a"), device("b")}, QStringLiteral("a"));
    }

    // Shows the form with the camera state, the device and the hand mode set in one step.
    NewRecordingForm& showWith(bool cameraOn, HandControlMode mode, const QString& camera = QStringLiteral("a")) {
        return show([&](RecordingConfiguration& c) {
            c.cameraEnabled = cameraOn;
            c.cameraDeviceID = camera;
            c.handControls = mode;
        });
    }

    // These accessors dereference without checking, so they fail on a form that lacks the control.
    HandControlsRow& row() const { return *form->handControls(); }
    HandControlsModel& handModel() const { return row().model(); }
    RendivoSegmentedControl& modeControl() const { return *child<RendivoSegmentedControl>("handMode"); }
    HandStatusLabel& status() const { return *child<HandStatusLabel>("handStatus"); }
    QPushButton& notCalibrated() const { return *child<QPushButton>("handNotCalibrated"); }
    QAbstractButton& settingsButton() const { return *child<QAbstractButton>("handSettings"); }
    HandSettingsPopover& popover() const { return *row().popover(); }
    template <typename Widget>
    Widget& inPopover(const char* name) const {
        return *popover().findChild<Widget*>(QString::fromLatin1(name));
    }
    // The status the row shows: its text, or "" for none.
    QString shownStatus() const {
        if (notCalibrated().isVisibleTo(form.get()))
            return notCalibrated().accessibleName();
        return status().isVisibleTo(form.get()) ? status().text() : QString();
    }
    // Stores the calibration keyed by its device id, replacing any earlier one for that camera.
    void storeCalibration(const HandCalibration& calibration) {
        model().settings().update([&](AppSettingsData& d) { d.handCalibrations[calibration.deviceID] = calibration; });
    }
};

struct RowCase {
    const char* name;
    HandControlsSupport support;
    bool cameraOn;
    bool noCameras;
    HandControlMode mode;
    // A calibration is stored only when this is set. Its value chooses the usable or the collinear
    // points.
    std::optional<bool> storedCalibration;  // none: nothing stored; else usable or not
    bool modeEnabled;
    QString status;
};

// The camera-off cases keep the stored mode but disable its control. An empty camera list counts
// as camera off. Missing hand tracking disables the control, shows its reason whatever the camera
// state, and leaves the stored mode unchanged.
const RowCase kRowCases[] = {
    {"CameraOnModeOffShowsNoStatus", HandControlsSupport::available(), true, false, HandControlMode::off,
     std::nullopt, true, QString()},
    {"PointerWithoutCalibration", HandControlsSupport::available(), true, false, HandControlMode::pointer,
     std::nullopt, true, QStringLiteral("Not calibrated")},
    {"DrawWithCalibration", HandControlsSupport::available(), true, false, HandControlMode::pointerDraw, true, true,
     QStringLiteral("Ready")},
    {"CalibrationWithoutMappingCountsAsNone", HandControlsSupport::available(), true, false,
     HandControlMode::pointer, false, true, QStringLiteral("Not calibrated")},
    {"CameraOffKeepsTheMode", HandControlsSupport::available(), false, false, HandControlMode::pointerDraw, true,
     false, QStringLiteral("Camera off")},
    {"NoCamerasListed", HandControlsSupport::available(), true, true, HandControlMode::pointer, std::nullopt, false,
     QStringLiteral("Camera off")},
    {"NoHandTrackingOnThisSystem", HandControlsSupport::unavailable(), true, false, HandControlMode::pointer, true,
     false, QStringLiteral("Hand controls are not available on this system")},
    {"NoHandTrackingAndCameraOff", HandControlsSupport::unavailable(), false, false, HandControlMode::off,
     std::nullopt, false, QStringLiteral("Hand controls are not available on this system")},
};

class HandControlsRowState : public ::testing::TestWithParam<RowCase> {};

TEST_P(HandControlsRowState, ShowsTheModeControlStatusAndSettingsButton) {
    const RowCase& c = GetParam();
    HandFixture fixture(c.support);
    // Clearing the video list removes both cameras and the default.
    if (c.noCameras)
        fixture.app.devices.setVideo({}, std::nullopt);
    if (c.storedCalibration)
        fixture.storeCalibration(calibrationFor(QStringLiteral("a"), *c.storedCalibration));
    fixture.showWith(c.cameraOn, c.mode);

    EXPECT_TRUE(fixture.shown("handMode"));
    EXPECT_EQ(fixture.modeControl().isEnabled(), c.modeEnabled);
    // A disabled control still shows, and keeps, the stored mode.
    EXPECT_EQ(fixture.modeControl().selection().toInt(), int(c.mode));
    EXPECT_EQ(fixture.setup->configuration().handControls, c.mode);
    EXPECT_EQ(fixture.shownStatus(), c.status);
    EXPECT_TRUE(fixture.shown("handSettings"));
    // The settings button stays enabled in every case, including without hand tracking.
    EXPECT_TRUE(fixture.settingsButton().isEnabled());
    EXPECT_EQ(fixture.settingsButton().accessibleName(), QStringLiteral("Hand Settings"));
    EXPECT_EQ(fixture.settingsButton().toolTip(), QStringLiteral("Hand Settings"));
}

INSTANTIATE_TEST_SUITE_P(States, HandControlsRowState, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandControls, ChoosingPointerOnAnUncalibratedCameraOffersCalibrationAtOnce) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::off);
    // Segment 1 is Pointer. The camera has nothing stored, so the row at once offers calibration.
    fixture.modeControl().segments().at(1)->click();
    EXPECT_EQ(fixture.setup->configuration().handControls, HandControlMode::pointer);
    ASSERT_EQ(fixture.shownStatus(), QStringLiteral("Not calibrated"));
    EXPECT_EQ(fixture.notCalibrated().toolTip(), QStringLiteral("Calibrate hand controls for this camera"));

    // The row's button opens the sheet immediately, with none of the popover's wait.
    fixture.notCalibrated().click();
    HandCalibrationSheet* sheet = fixture.row().calibrationSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(fixture.handModel().calibrationCameraID(), QStringLiteral("a"));

    // The sheet finishes with no calibration: nothing stored, the sheet goes.
    sheet->closeButton()->click();
    EXPECT_EQ(fixture.row().calibrationSheet(), nullptr);
    EXPECT_FALSE(fixture.handModel().showCalibration());
    EXPECT_TRUE(fixture.model().settings().data().handCalibrations.empty());
    EXPECT_EQ(fixture.shownStatus(), QStringLiteral("Not calibrated"));
}

TEST(HandControls, PopoverCalibrateOpensTheSheetOnlyAfterItsWait) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::pointer);
    fixture.settingsButton().click();
    ASSERT_TRUE(fixture.popover().isVisible());
    // The popover has a fixed width and hangs from the button without covering it.
    EXPECT_EQ(fixture.popover().width(), HandSettingsPopover::kWidth);
    // Hanging from the button without covering it.
    const QRect button(fixture.settingsButton().mapToGlobal(QPoint(0, 0)), fixture.settingsButton().size());
    EXPECT_FALSE(fixture.popover().geometry().intersects(button));

    auto& calibrate = fixture.inPopover<QPushButton>("calibrate");
    EXPECT_EQ(calibrate.text(), QStringLiteral("Calibrate…"));
    ASSERT_TRUE(calibrate.isEnabled());
    calibrate.click();
    // Clicking Calibrate closes the popover first. The sheet follows only after the delay, on the
    // fixture's manual clock.
    EXPECT_FALSE(fixture.popover().isVisible());
    EXPECT_FALSE(fixture.handModel().showHandSettings());
    EXPECT_EQ(fixture.row().calibrationSheet(), nullptr);

    ManualTimeSource& time = fixture.app.parts.time;
    // One nanosecond short of the delay, there is still no sheet. The last nanosecond makes it
    // appear.
    time.advance(HandControlsModel::kCalibrationDelayNs - 1);
    EXPECT_EQ(fixture.row().calibrationSheet(), nullptr);
    time.advance(1);
    ASSERT_NE(fixture.row().calibrationSheet(), nullptr);
    EXPECT_TRUE(fixture.row().calibrationSheet()->isVisible());
}

TEST(HandControls, SettingsButtonTogglesThePopoverAndAClosedPopoverIsNotShown) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::off);
    fixture.settingsButton().click();
    ASSERT_TRUE(fixture.popover().isVisible());
    // Closed from outside (a click elsewhere, Escape).
    fixture.popover().close();
    EXPECT_FALSE(fixture.handModel().showHandSettings());
    fixture.settingsButton().click();
    EXPECT_TRUE(fixture.popover().isVisible());
    // Toggling through the model hides the popover as well.
    fixture.handModel().toggleHandSettings();
    EXPECT_FALSE(fixture.popover().isVisible());
}

// A screen reader finds the popover under the button that opens it, while
// it is open, with its controls under it.
TEST(HandControls, AScreenReaderFindsThePopoverUnderItsButton) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::pointer);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&fixture.settingsButton());
    EXPECT_EQ(findAccessible(QAccessible::Dialog, QStringLiteral("Hand Settings")), nullptr);
    // The button announces a popup before it is pressed.
    EXPECT_TRUE(button->state().hasPopup);
    // The button's press action opens the popover just as a click does.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QAccessibleInterface* popover = findAccessible(QAccessible::Dialog, QStringLiteral("Hand Settings"));
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->parent(), button);
    EXPECT_TRUE(parentListsIt(popover));
    EXPECT_TRUE(button->state().expanded);
    QAccessibleInterface* calibrate = findAccessible(QAccessible::Button, QStringLiteral("Calibrate…"));
    ASSERT_NE(calibrate, nullptr);
    // Walks up from the Calibrate button until it reaches the popover or runs out of parents.
    QAccessibleInterface* above = calibrate->parent();
    while (above && above != popover)
        above = above->parent();
    EXPECT_EQ(above, popover);
    // Pressing the button again closes the popover and removes it from the tree.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(fixture.popover().isVisible());
    EXPECT_EQ(findAccessible(QAccessible::Dialog, QStringLiteral("Hand Settings")), nullptr);
}

// The accessibility cache forgets every window and control of a screen
// that goes, the popover and the calibration sheet included: an interface
// it kept would be handed out for the next object at the same address.
TEST(HandControls, AClosedScreenLeavesNoAccessibleObjectBehind) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::pointer);
    fixture.settingsButton().click();
    ASSERT_TRUE(fixture.popover().isVisible());
    fixture.inPopover<QPushButton>("calibrate").click();
    // Advancing exactly the delay brings up the sheet, so both the popover and the sheet are
    // present when the ids are collected.
    fixture.app.parts.time.advance(HandControlsModel::kCalibrationDelayNs);
    ASSERT_NE(fixture.row().calibrationSheet(), nullptr);
    // Collects the ids of the form and all of its descendant widgets.
    QList<QWidget*> widgets = fixture.form->findChildren<QWidget*>();
    widgets << fixture.form.get();
    const std::vector<QAccessible::Id> ids = accessibleIds(widgets);

    // Destroying the form, then delivering deferred deletes, must leave no interface under any of
    // those ids.
    fixture.form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QAccessible::Id id : ids)
        EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
}

// The four sections must appear in this order, with the title and the on-device note.
TEST(HandControls, PopoverSectionsAreHeadedInCapitals) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::off);
    fixture.settingsButton().click();
    QStringList headers;
    for (const QLabel* label : fixture.popover().findChildren<QLabel*>(QStringLiteral("sectionHeader")))
        headers << label->text();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("CALIBRATION"), QStringLiteral("GESTURES"),
                                    QStringLiteral("BEHAVIOR"), QStringLiteral("POINTER")}));
    EXPECT_EQ(fixture.inPopover<QLabel>("handSettingsTitle").text(), QStringLiteral("Hand Settings"));
    EXPECT_EQ(fixture.inPopover<QLabel>("onDeviceNote").text(),
              QStringLiteral("Hand tracking is processed on-device. Camera frames are not uploaded."));
}

struct GestureCase {
    const char* name;
    HandControlMode mode;
    bool enabled;
};

const GestureCase kGestureCases[] = {
    {"Off", HandControlMode::off, false},
    {"Pointer", HandControlMode::pointer, false},
    {"Draw", HandControlMode::pointerDraw, true},
};

class HandGestureUndo : public ::testing::TestWithParam<GestureCase> {};

// The setting starts false. A click on a disabled checkbox does nothing, so the value turns true
// only in Draw.
TEST_P(HandGestureUndo, FistToUndoOnlyInDrawAndItsValueKept) {
    const GestureCase& c = GetParam();
    HandFixture fixture;
    fixture.show([&](RecordingConfiguration& configuration) {
        configuration.cameraEnabled = true;
        configuration.cameraDeviceID = QStringLiteral("a");
        configuration.handControls = c.mode;
        configuration.handGestureUndo = false;
    });
    fixture.settingsButton().click();
    auto& row = fixture.inPopover<QWidget>("fistToUndoRow");
    auto& toggle = fixture.inPopover<QCheckBox>("fistToUndo");
    EXPECT_EQ(row.isEnabled(), c.enabled);
    EXPECT_EQ(toggle.isEnabled(), c.enabled);
    EXPECT_FALSE(toggle.isChecked());
    toggle.click();
    EXPECT_EQ(fixture.setup->configuration().handGestureUndo, c.enabled);
    // The other two work in every mode.
    auto& clear = fixture.inPopover<QCheckBox>("clearOnSourceSwitch");
    // Clearing on source switch flips in every mode.
    const bool clearBefore = fixture.setup->configuration().clearAnnotationsOnSourceSwitch;
    clear.click();
    EXPECT_EQ(fixture.setup->configuration().clearAnnotationsOnSourceSwitch, !clearBefore);
    // Segment 2 of the pointer style control is spotlight.
    fixture.inPopover<RendivoSegmentedControl>("pointerStyle").segments().at(2)->click();
    EXPECT_EQ(fixture.setup->configuration().pointerStyle, PointerStyle::spotlight);
}

INSTANTIATE_TEST_SUITE_P(Modes, HandGestureUndo, ::testing::ValuesIn(kGestureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandControls, CalibrationIsKeptPerCamera) {
    HandFixture fixture;
    fixture.showWith(true, HandControlMode::pointer, QStringLiteral("a"));
    fixture.notCalibrated().click();
    ASSERT_NE(fixture.row().calibrationSheet(), nullptr);
    // A sheet that finishes with a calibration.
    fixture.handModel().finishCalibration(calibrationFor(QStringLiteral("a")));
    EXPECT_EQ(fixture.row().calibrationSheet(), nullptr);
    EXPECT_EQ(fixture.shownStatus(), QStringLiteral("Ready"));
    fixture.settingsButton().click();
    EXPECT_EQ(fixture.inPopover<QLabel>("calibrationStatus").text(), QStringLiteral("Calibrated for this camera"));
    EXPECT_EQ(fixture.inPopover<QPushButton>("calibrate").text(), QStringLiteral("Recalibrate…"));
    // Saved in the store, under camera A only.
    AppSettings reread(fixture.app.store);
    EXPECT_EQ(reread.data().handCalibrations.size(), 1u);
    EXPECT_TRUE(reread.handCalibration(QStringLiteral("a")).has_value());

    // Camera "b" has no stored calibration, so the row and the popover go back to the uncalibrated
    // wording.
    fixture.setup->updateConfiguration([](RecordingConfiguration& c) { c.cameraDeviceID = QStringLiteral("b"); });
    EXPECT_EQ(fixture.shownStatus(), QStringLiteral("Not calibrated"));
    EXPECT_EQ(fixture.inPopover<QLabel>("calibrationStatus").text(), QStringLiteral("Not calibrated yet"));
    EXPECT_EQ(fixture.inPopover<QPushButton>("calibrate").text(), QStringLiteral("Calibrate…"));
}

TEST(HandControls, CalibrateNeedsACameraIdentifier) {
    HandFixture fixture;
    fixture.show([](RecordingConfiguration& c) {
        c.cameraEnabled = true;
        c.cameraDeviceID = std::nullopt;
    });
    // The identifier is cleared again through the setup once the form is up, so the popover sees a
    // configuration without one.
    fixture.setup->updateConfiguration([](RecordingConfiguration& c) { c.cameraDeviceID = std::nullopt; });
    fixture.settingsButton().click();
    EXPECT_FALSE(fixture.inPopover<QPushButton>("calibrate").isEnabled());
}

TEST(HandControls, WithoutHandTrackingTheStoredChoicesStillTravelWithTheTake) {
    HandFixture fixture(HandControlsSupport::unavailable());
    fixture.show([](RecordingConfiguration& c) {
        c.cameraEnabled = true;
        c.cameraDeviceID = QStringLiteral("a");
        c.handControls = HandControlMode::pointerDraw;
        c.pointerStyle = PointerStyle::dot;
        c.clearAnnotationsOnSourceSwitch = true;
    });
    EXPECT_FALSE(fixture.modeControl().isEnabled());
    // A click on the disabled control is ignored, and the stored Draw mode stays.
    fixture.modeControl().segments().at(0)->click();
    EXPECT_EQ(fixture.setup->configuration().handControls, HandControlMode::pointerDraw);

    fixture.settingsButton().click();
    EXPECT_FALSE(fixture.inPopover<QPushButton>("calibrate").isEnabled());
    // The popover's style and clearing controls still work. Segment 1 is laser, and clearing turns
    // from true to false.
    fixture.inPopover<RendivoSegmentedControl>("pointerStyle").segments().at(1)->click();
    fixture.inPopover<QCheckBox>("clearOnSourceSwitch").click();

    // The configuration handed to the take carries the stored mode even though tracking is
    // unavailable.
    const RecordingConfiguration take = NewRecordingStart::takeConfiguration(*fixture.setup);
    EXPECT_EQ(take.handControls, HandControlMode::pointerDraw);
    EXPECT_EQ(take.pointerStyle, PointerStyle::laser);
    EXPECT_FALSE(take.clearAnnotationsOnSourceSwitch);
}

struct DetectorCase {
    const char* name;
    HandPoseDetectorFactory detectors;
    bool modeEnabled;
    QString status;
    QString tooltip;
};

// Covers an installed null detector, a factory that makes no detector, and a working scripted
// detector. Each unavailable case has its own tooltip reason; the working case has no tooltip.
std::vector<DetectorCase> detectorCases() {
    const QString unsupported = QStringLiteral("Hand controls are not available on this system");
    return {
        {"NullDetector", NullHandPoseDetector::factory(), false, unsupported,
         QStringLiteral("no hand-pose detector is installed")},
        {"FactoryMakesNone", [] { return std::unique_ptr<HandPoseDetector>(); }, false, unsupported,
         QStringLiteral("no hand-pose detector could be made")},
        {"WorkingDetector",
         sharedHandPoseDetectorFactory(std::make_shared<ScriptedHandPoseDetector>(HandLandmarkSequence{})), true,
         QStringLiteral("Not calibrated"), QString()},
    };
}

class HandControlsFromDetector : public ::testing::TestWithParam<DetectorCase> {};

// The screen is up (unavailable, no reason yet) before the detector answers
// on its pool thread; the answer reaches the row through the handover.
TEST_P(HandControlsFromDetector, TheRowFollowsTheDetectorsAnswer) {
    const DetectorCase& c = GetParam();
    HandFixture fixture;
    // Availability starts as unsupported with an empty reason. The view is built from it and then
    // follows its changed signal.
    HandControlsAvailability availability;
    NewRecordingView view(fixture.model(), availability.support());
    QObject::connect(&availability, &HandControlsAvailability::changed, &view,
                     &NewRecordingView::setHandControlsSupport);
    view.prepareSetup();
    NewRecordingForm& form = *view.form();
    view.setup()->updateConfiguration([](RecordingConfiguration& r) {
        r.cameraEnabled = true;
        r.cameraDeviceID = QStringLiteral("a");
        r.handControls = HandControlMode::pointer;
    });
    // Waits until the cameras are listed, so that the camera state does not decide the checks
    // below.
    ASSERT_TRUE(processEventsUntil([&] { return !view.setup()->cameras().empty(); }, std::chrono::seconds(5)));
    auto* mode = form.findChild<RendivoSegmentedControl*>(QStringLiteral("handMode"));
    auto* status = form.findChild<HandStatusLabel*>(QStringLiteral("handStatus"));
    ASSERT_TRUE(mode && status);
    // Before the answer arrives, the mode control is disabled and the row shows no reason.
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(form.handControls()->toolTip().isEmpty());

    availability.findFrom(c.detectors);
    // An answer has arrived once support is reported or a reason is given.
    const auto answered = [&] {
        return availability.support().isAvailable || !availability.support().reason.isEmpty();
    };
    ASSERT_TRUE(processEventsUntil(answered, std::chrono::seconds(5)));
    EXPECT_EQ(mode->isEnabled(), c.modeEnabled);
    // The not-calibrated button, when shown, counts as the status "Not calibrated".
    const QString shown = form.findChild<QPushButton*>(QStringLiteral("handNotCalibrated"))->isVisibleTo(&form)
                              ? QStringLiteral("Not calibrated")
                              : status->text();
    EXPECT_EQ(shown, c.status);
    EXPECT_EQ(form.handControls()->toolTip(), c.tooltip);
    EXPECT_EQ(status->toolTip(), c.tooltip);
    EXPECT_EQ(mode->toolTip(), c.tooltip);
    // The form's own row keeps its label.
    EXPECT_EQ(form.handControlsRow()->label()->text(), QStringLiteral("Hand Controls"));

    // A screen made after the answer starts from it.
    NewRecordingView later(fixture.model(), availability.support());
    later.prepareSetup();
    EXPECT_EQ(later.form()->handControls()->model().isSupported(), c.modeEnabled);
    EXPECT_EQ(later.form()->handControls()->toolTip(), c.tooltip);
}

INSTANTIATE_TEST_SUITE_P(Detectors, HandControlsFromDetector, ::testing::ValuesIn(detectorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(HandCalibrationScreen, TakesTheCameraFromThePreviewAndGivesItBackAfterStoringTheResult) {
    CameraDoubles doubles;  // outlives the form, whose preview stops its camera last
    HandFixture fixture;
    doubles.exclusive = true;  // as a V4L2 device: one streaming user at a time
    // The camera source is replaced before the form is shown, so the preview opens a double.
    fixture.app.parts.cameraSource = doubles.factory();
    fixture.showWith(true, HandControlMode::pointer, QStringLiteral("a"));
    // Waits until the preview's camera streams, so the handover starts from a busy device.
    ASSERT_TRUE(processEventsUntil([&] { return doubles.newest() && doubles.newest()->isStreaming(); },
                                   std::chrono::seconds(10)));

    // A screen that opens its own camera on the same device as it is made.
    std::shared_ptr<ScriptedCamera> calibrationCamera;
    HandCalibrationFinish finish;
    QPointer<QDialog> made;
    QString madeFor;
    fixture.row().setCalibrationSheetFactory(
        [&](const QString& deviceID, HandCalibrationFinish onFinish, QWidget* parent) -> QDialog* {
            madeFor = deviceID;
            calibrationCamera = std::dynamic_pointer_cast<ScriptedCamera>(doubles.factory()(deviceID));
            calibrationCamera->configure();
            calibrationCamera->start({});  // refused while the preview still streams
            finish = std::move(onFinish);
            made = new QDialog(parent);
            return made;
        });
    fixture.notCalibrated().click();
    ASSERT_TRUE(processEventsUntil([&] { return made && made->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_EQ(madeFor, QStringLiteral("a"));
    EXPECT_EQ(fixture.row().calibrationSheet(), nullptr);
    EXPECT_EQ(fixture.row().calibrationView(), made.data());
    // The expected calls are the preview's configure and start, its stop for the handover, and
    // then the screen's own configure and start. The stop comes before the screen's camera is
    // opened.
    const QStringList opened = {QStringLiteral("configure a"), QStringLiteral("start a"), QStringLiteral("stop a"),
                                QStringLiteral("configure a"), QStringLiteral("start a")};
    EXPECT_EQ(doubles.calls(), opened);
    EXPECT_FALSE(fixture.form->preview()->isCapturing());

    // The screen stops its camera, then finishes with a calibration.
    HandCalibration calibration;
    calibration.deviceID = QStringLiteral("a");
    calibration.cameraPoints = {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}};
    calibration.createdAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    calibrationCamera->stop();
    // Finishing stores the calibration, closes the screen and marks the row Ready.
    finish(calibration);
    EXPECT_EQ(fixture.row().calibrationView(), nullptr);
    EXPECT_EQ(fixture.shownStatus(), QStringLiteral("Ready"));
    AppSettings reread(fixture.app.store);
    ASSERT_EQ(reread.data().handCalibrations.count(QStringLiteral("a")), 1u);
    // Checks the stored JSON fields against the values given.
    const QJsonObject stored = reread.data().handCalibrations.at(QStringLiteral("a")).toJson().toObject();
    EXPECT_EQ(stored.value(QStringLiteral("deviceID")).toString(), QStringLiteral("a"));
    EXPECT_EQ(stored.value(QStringLiteral("cameraPoints")).toArray(),
              QJsonArray({QJsonArray{0.7, 0.7}, QJsonArray{0.3, 0.7}, QJsonArray{0.3, 0.3}, QJsonArray{0.7, 0.3}}));
    // Seconds since 2001-01-01.
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("createdAt")).toDouble(), 1'800'000'000.0 - 978'307'200.0);

    // The screen still shows: the preview has its camera again.
    ASSERT_TRUE(processEventsUntil([&] { return doubles.calls().size() == 8; }, std::chrono::seconds(10)));
    EXPECT_EQ(doubles.calls().mid(5), (QStringList{QStringLiteral("stop a"), QStringLiteral("configure a"),
                                                   QStringLiteral("start a")}));
    // Once the preview reports capturing again, the newest double must be streaming.
    ASSERT_TRUE(processEventsUntil([&] { return fixture.form->preview()->isCapturing(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(doubles.newest()->isStreaming());
}

}  // namespace
