#include "app/SecondLaunchAlert.h"
#include "platform/InstanceLock.h"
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
#include <optional>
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

// Who holds the library: an instance of an earlier version, which holds no
// lock and whose socket takes connections that nobody reads, or one that
// holds the lock but whose sockets cannot be reached.
enum class Running { silentEarlierVersion, unreachable };

// What the person does at each alert: whether the running instance ends
// before they answer, and the button they press.
struct Answer {
    bool instanceEndsFirst;
    const char* button;
};

struct AlertCase {
    std::string_view name;
    Running running;
    std::vector<Answer> answers;  // one per alert expected
    SingleInstance::Claim claim;
};

const AlertCase kAlertCases[] = {
    {"Cancel", Running::silentEarlierVersion, {{false, "Cancel"}}, SingleInstance::Claim::noAnswer},
    {"TryAgainOnceItEnded",
     Running::silentEarlierVersion,
     {{true, SecondLaunchAlert::kTryAgain}},
     SingleInstance::Claim::primary},
    {"TryAgainWhileSilentThenCancel",
     Running::silentEarlierVersion,
     {{false, SecondLaunchAlert::kTryAgain}, {false, "Cancel"}},
     SingleInstance::Claim::noAnswer},
    {"UnreachableCancel", Running::unreachable, {{false, "Cancel"}}, SingleInstance::Claim::unreachable},
    {"UnreachableTryAgainOnceItEnded",
     Running::unreachable,
     {{true, SecondLaunchAlert::kTryAgain}},
     SingleInstance::Claim::primary},
};

class SecondLaunchAlertTest : public ::testing::TestWithParam<AlertCase> {};

// A launch that cannot start says so in a window that names the running
// process, never only in the log.
TEST_P(SecondLaunchAlertTest, SaysSoInAWindowAndTriesAgainWhenAsked) {
    const AlertCase& row = GetParam();
    TempDir dir;
    const QString settings = dir.filePath(QStringLiteral("config/Rendivo"));
    const QString path = dir.filePath(QStringLiteral("Rendivo-1000"));
    std::optional<SilentInstance> silent;
    std::optional<InstanceLock> holder;
    if (row.running == Running::silentEarlierVersion) {
        silent.emplace(path);
        ASSERT_TRUE(silent->isListening());
    } else {
        holder.emplace(settings);
        ASSERT_EQ(holder->tryTake(), InstanceLock::State::taken);
        ASSERT_TRUE(holder->publish({::getpid(), QStringLiteral("/opt/rendivo/rendivo"), true,
                                     {QStringLiteral("@rendivo-test-nobody-listens")}}));
    }
    // A short wait: nothing here answers, however long.
    SingleInstance instance(settings, path, std::chrono::milliseconds(200));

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
        if (answer.instanceEndsFirst) {
            if (silent)
                silent->end();
            if (holder)
                holder->release();
        }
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
    const bool unreachable = row.running == Running::unreachable;
    const QString heading =
        QString::fromLatin1(unreachable ? SecondLaunchAlert::kUnreachableText : SecondLaunchAlert::kText);
    const QString names = unreachable ? QStringLiteral("(process %1, /opt/rendivo/rendivo)").arg(::getpid())
                                      : QStringLiteral("(answering at %1)").arg(path);
    for (const QString& text : texts) {
        EXPECT_TRUE(text.startsWith(heading + QLatin1Char('\n'))) << text.toStdString();
        EXPECT_TRUE(text.contains(names)) << text.toStdString();
        if (!unreachable) {
            EXPECT_TRUE(text.contains(QStringLiteral("within 1 second."))) << text.toStdString();
        }
    }
    EXPECT_EQ(log.lines().filter(heading).size(), qsizetype(texts.size())) << log.lines().join('\n').toStdString();
    if (claim == SingleInstance::Claim::primary) {
        // Someone listens at the socket again: the launch runs.
        EXPECT_TRUE(LocalLineServer::ask(path, "?\n", 2000, 0).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SecondLaunchAlertTest, ::testing::ValuesIn(kAlertCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
