#pragma once

// A New Recording form on an application model over the doubles: the
// coordinator's content double lists the displays and windows, the device
// double the cameras and microphones.

#include "SourcesFixture.h"

#include "app/AppFixture.h"
#include "recording_ui/NewRecordingForm.h"
#include "recording_ui/NewRecordingModel.h"
#include "scenes/SceneListRules.h"

#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

namespace rendivo::test {

inline RecordingScene scene(const char* name, SceneSource source, std::optional<HotKey> hotkey = std::nullopt) {
    RecordingScene s;
    s.name = QString::fromLatin1(name);
    s.source = std::move(source);
    s.hotkey = hotkey;
    return s;
}

// The first of the scene shortcuts the form hands out.
inline const HotKey kAlt1 = sceneHotkeySeries()[0];

inline SceneSource displayScene(uint32_t id, const char* name) {
    return SceneSource::display(SavedDisplaySource{id, QString::fromLatin1(name)});
}

inline SceneSource closedWindowScene() {
    return SceneSource::window(SavedWindowSource{QStringLiteral("gone"), QStringLiteral("Gone"), QString(), 999});
}

class FormFixture {
public:
    FormFixture() {
        app.build();
        setContent({{1, QStringLiteral("HDMI-1")}, {2, QStringLiteral("DP-1")}},
                   {shareableWindow(77, QStringLiteral("Editor"), QStringLiteral("notes.txt")),
                    shareableWindow(78, QStringLiteral("Terminal"), QStringLiteral("bash"))});
        app.devices.setVideo({device("a")}, QStringLiteral("a"));
        app.devices.setAudio({device("m")}, QStringLiteral("m"));
    }

    // A screen made by the test may still be listing the sources on a pool
    // thread, through the doubles below: they outlive that work.
    ~FormFixture() { QThreadPool::globalInstance()->waitForDone(); }

    AppModel& model() { return *app.model; }

    void setContent(const std::vector<std::pair<uint32_t, QString>>& displays,
                    const std::vector<ShareableWindow>& windows, double scale = 1.0,
                    QRectF frame = QRectF(0, 0, 1280, 720)) {
        ShareableContentSnapshot snapshot;
        std::vector<ShareableScreen> screens;
        for (const auto& [id, name] : displays) {
            snapshot.displays.push_back(shareableDisplay(id, frame));
            screens.push_back(shareableScreen(id, name, frame, scale));
        }
        snapshot.windows = windows;
        app.parts.content.setSnapshot(snapshot);
        app.parts.content.setScreens(screens);
    }

    // The screen's model from the settings, its form shown, the first load done.
    NewRecordingForm& show(const std::function<void(RecordingConfiguration&)>& change = {}) {
        RecordingConfiguration configuration = NewRecordingModel::initialConfiguration(model());
        if (change)
            change(configuration);
        setup = std::make_unique<NewRecordingModel>(configuration, NewRecordingModel::servicesOf(model()));
        form = std::make_unique<NewRecordingForm>(model(), *setup, nullptr, hands);
        form->resize(1000, 900);
        form->show();
        reload();
        return *form;
    }

    void reload() { QCoro::waitFor(setup->load()); }

    template <typename Widget>
    Widget* child(const char* name) const {
        return form->findChild<Widget*>(QString::fromLatin1(name));
    }
    // Shown as far as the form goes (its own visibility and its parents').
    bool shown(const char* name) const {
        QWidget* widget = child<QWidget>(name);
        return widget && widget->isVisibleTo(form.get());
    }

    AppFixture app;
    // Whether the form offers hand controls (as a system with a hand tracker).
    HandControlsSupport hands = HandControlsSupport::unavailable();
    std::unique_ptr<NewRecordingModel> setup;
    std::unique_ptr<NewRecordingForm> form;
};

}  // namespace rendivo::test
