#include "app/SecondLaunchAlert.h"
#include "platform/LocalLineServer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rendivo::test {
namespace {

// A running instance whose GUI thread never comes back: its socket takes
// connections (the system does that) and nobody reads them.
class SilentInstance {
public:
    explicit SilentInstance(const QString& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_listening = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 16) == 0;
    }
    ~SilentInstance() { end(); }
    bool isListening() const { return m_listening; }
    // Its process ends, and leaves its socket behind, as a killed one does.
    void end() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_listening = false;
};

// What the person does at each alert: whether the silent instance ends
// before they answer, and the button they press.
struct Answer {
    bool instanceEndsFirst;
    const char* button;
};

struct AlertCase {
    std::string_view name;
    std::vector<Answer> answers;  // one per alert expected
    SingleInstance::Claim claim;
};

const AlertCase kAlertCases[] = {
    {"Cancel", {{false, "Cancel"}}, SingleInstance::Claim::noAnswer},
    {"TryAgainOnceItEnded", {{true, SecondLaunchAlert::kTryAgain}}, SingleInstance::Claim::primary},
    {"TryAgainWhileSilentThenCancel",
     {{false, SecondLaunchAlert::kTryAgain}, {false, "Cancel"}},
     SingleInstance::Claim::noAnswer},
};

class SecondLaunchAlertTest : public ::testing::TestWithParam<AlertCase> {};

// A launch that cannot start says so in a window, never only in the log.
TEST_P(SecondLaunchAlertTest, SaysSoInAWindowAndTriesAgainWhenAsked) {
    const AlertCase& row = GetParam();
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("Rendivo-1000"));
    SilentInstance running(path);
    ASSERT_TRUE(running.isListening());
    // A short wait: the instance above never answers, however long.
    SingleInstance instance(path, std::chrono::milliseconds(200));

    std::vector<QString> texts;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert || !alert->isVisible())
            return;
        texts.push_back(alert->text() + QLatin1Char('\n') + alert->informativeText());
        if (texts.size() > row.answers.size()) {
            alert->reject();  // one alert too many: give up
            return;
        }
        const Answer& answer = row.answers[texts.size() - 1];
        if (answer.instanceEndsFirst)
            running.end();
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QLatin1String(answer.button))
                button->click();
    });
    answering.start(20);
    LogCapture log("app");
    const SingleInstance::Claim claim = SecondLaunchAlert::claim(instance);
    answering.stop();

    EXPECT_EQ(claim, row.claim);
    ASSERT_EQ(texts.size(), row.answers.size());
    for (const QString& text : texts) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Rendivo is already running but does not answer\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("within 1 second."))) << text.toStdString();
    }
    EXPECT_EQ(log.lines().filter(QStringLiteral("already running but does not answer")).size(), qsizetype(texts.size()));
    if (claim == SingleInstance::Claim::primary) {
        // The socket left behind was taken over: someone listens there again.
        EXPECT_TRUE(LocalLineServer::ask(path, "?\n", 2000, 0).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SecondLaunchAlertTest, ::testing::ValuesIn(kAlertCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
