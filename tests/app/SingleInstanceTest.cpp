#include "app/SingleInstance.h"
#include "platform/InstanceLock.h"
#include "platform/LocalLineServer.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "support/OtherUser.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rendivo::test {
namespace {

using namespace std::chrono_literals;

int openFdCount() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
    return address;
}

// A blocking connection made by hand, as a stranger's program would.
int connectByHand(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() : path(dir.filePath(QStringLiteral("Rendivo-1000"))) {}

    // The running instance, counting the windows it was asked to show.
    SingleInstance::Claim claimFirst() {
        first = std::make_unique<SingleInstance>(settings, path);
        first->setActivate([this] { ++activations; });
        return first->claim();
    }

    // Runs `work` on another thread while this one serves the socket.
    template <class Work>
    auto whileServing(Work work) {
        auto result = std::async(std::launch::async, std::move(work));
        EXPECT_TRUE(processEventsUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 30s));
        return result.get();
    }

    std::optional<QByteArray> ask(const QByteArray& request) {
        return whileServing([this, request] { return LocalLineServer::ask(path, request, 2000, 10000); });
    }

    TempDir dir;
    QString settings = dir.filePath(QStringLiteral("config/Rendivo"));
    QString path;
    std::unique_ptr<SingleInstance> first;
    int activations = 0;
};

TEST_F(SingleInstanceTest, SecondClaimHandsOverAndTheFirstShowsItsWindow) {
    ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
    const auto second = whileServing([this] { return SingleInstance(settings, path).claim(); });
    EXPECT_EQ(second, SingleInstance::Claim::handedOver);
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, SocketLeftByAKilledRunIsTakenOver) {
    // Bound and never listened on, as a killed run leaves it.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo::exists(path));

    ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
    EXPECT_EQ(ask("activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, OnlyTheUserCanConnectWhateverTheUmask) {
    const mode_t umask = ::umask(0);
    const auto claim = claimFirst();
    ::umask(umask);
    ASSERT_EQ(claim, SingleInstance::Claim::primary);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << status.st_mode;
    EXPECT_EQ(status.st_mode & (S_IRUSR | S_IWUSR), S_IRUSR | S_IWUSR) << std::oct << status.st_mode;
}

// The socket beside the lock is where later launches look first: only this
// user can connect to it, and it is there even where the settings folder's
// path is longer than a socket address holds (a deep home folder). It goes
// with the instance.
TEST_F(SingleInstanceTest, SocketBesideTheLockIsFoundWhateverTheFoldersLength) {
    for (const QString& folder : {settings, dir.filePath(QString(60, QLatin1Char('d')) + QStringLiteral("/") +
                                                         QString(60, QLatin1Char('e')) + QStringLiteral("/Rendivo"))}) {
        SCOPED_TRACE(folder.toStdString());
        settings = folder;
        activations = 0;
        ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
        const QString beside = QDir(settings).filePath(QLatin1StringView(SingleInstance::kSocketFileName));
        const std::optional<InstanceLock::Holder> holder = InstanceLock(settings).readHolder();
        ASSERT_TRUE(holder);
        ASSERT_FALSE(holder->addresses.isEmpty());
        EXPECT_EQ(holder->addresses.first(), beside);
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(beside).constData(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u) << std::oct << status.st_mode;
        // Found there alone: the launch has no runtime folder.
        EXPECT_EQ(whileServing([this] { return SingleInstance(settings, QString()).claim(); }),
                  SingleInstance::Claim::handedOver);
        EXPECT_EQ(activations, 1);
        first.reset();
        EXPECT_FALSE(QFileInfo::exists(beside));
    }
}

// A socket that cannot be made in the runtime folder, or no runtime folder
// at all (an empty path), leaves this launch the running instance. With the
// lock the next launch still finds it (at its abstract name); with no lock
// either it runs unguarded and says so. Nothing is made in the working folder.
struct UnusableSocketCase {
    std::string_view name;
    bool locked;
    bool socketTooLong;  // else no socket path at all
};

const UnusableSocketCase kUnusableSocketCases[] = {
    {"LockedSocketTooLong", true, true},
    {"LockedNoSocketFolder", true, false},
    {"UnlockedSocketTooLong", false, true},
    {"UnlockedNoSocketFolder", false, false},
};

class UnusableSocketTest : public SingleInstanceTest, public ::testing::WithParamInterface<UnusableSocketCase> {};

TEST_P(UnusableSocketTest, RunsAsPrimaryAndIsFoundWhileLocked) {
    const UnusableSocketCase& row = GetParam();
    path = row.socketTooLong ? dir.filePath(QString(200, QLatin1Char('x'))) : QString();  // longer than an address holds
    if (!row.locked)
        settings.clear();
    const QStringList workingFolderBefore = QDir().entryList(QDir::AllEntries | QDir::Hidden);
    LogCapture log("app");
    EXPECT_EQ(claimFirst(), SingleInstance::Claim::primary);
    EXPECT_EQ(log.lines().join('\n').contains(QStringLiteral("a second launch will start a second instance")),
              !row.locked)
        << log.lines().join('\n').toStdString();
    if (row.locked) {
        EXPECT_EQ(whileServing([this] { return SingleInstance(settings, path).claim(); }),
                  SingleInstance::Claim::handedOver);
        EXPECT_EQ(activations, 1);
    }
    first.reset();
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::Hidden), workingFolderBefore);
}

INSTANTIATE_TEST_SUITE_P(Sockets, UnusableSocketTest, ::testing::ValuesIn(kUnusableSocketCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A process that holds the lock but cannot be reached (its sockets in
// another namespace, or gone), or that never gets as far as listening: the
// launch never becomes a second instance beside it, and names it.
struct HolderCase {
    std::string_view name;
    bool listening;
    // Addresses in its record; "<dir>" stands for the test's folder.
    QStringList addresses;
    SingleInstance::Claim claim;
};

const HolderCase kHolderCases[] = {
    {"SocketsGone",
     true,
     {QStringLiteral("@rendivo-test-nobody-listens"), QStringLiteral("<dir>/Rendivo-1000")},
     SingleInstance::Claim::unreachable},
    {"NoSocketAtAll", true, {}, SingleInstance::Claim::unreachable},
    {"NeverListens", false, {}, SingleInstance::Claim::noAnswer},
};

class HeldLockTest : public SingleInstanceTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(HeldLockTest, LaunchDoesNotStartAndNamesTheHolder) {
    const HolderCase& row = GetParam();
    InstanceLock holder(settings);
    ASSERT_EQ(holder.tryTake(), InstanceLock::State::taken);
    QStringList addresses = row.addresses;
    addresses.replaceInStrings(QStringLiteral("<dir>"), dir.path());
    ASSERT_TRUE(holder.publish({::getpid(), QStringLiteral("/opt/rendivo/rendivo"), row.listening, addresses}));

    // A short wait: nothing in this test answers, however long.
    SingleInstance launch(settings, path, 1s);
    const LogCapture log("app");
    EXPECT_EQ(launch.claim(), row.claim);
    EXPECT_EQ(launch.runningProcess().pid, ::getpid());
    EXPECT_EQ(launch.runningProcess().program, QStringLiteral("/opt/rendivo/rendivo"));
    EXPECT_FALSE(QFileInfo::exists(path)) << "it listens nowhere";

    // Once the holder is gone the next claim runs.
    holder.release();
    EXPECT_EQ(launch.claim(), SingleInstance::Claim::primary);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldLockTest, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a runtime folder the socket goes in a folder of the user's in the
// temporary folder, checked: with TMPDIR naming no folder, the system's,
// named in full. Qt's own temporary folder is "" then, and the runtime
// folder it would offer one it makes at the root.
TEST(SingleInstanceSocket, WithoutARuntimeFolderGoesInAUsableTemporaryFolder) {
    const TempDir dir;
    const ScopedEnvironment noRuntimeFolder("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnvironment missing("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
    const QStringList rootBefore = QDir::root().entryList(QDir::AllEntries | QDir::Hidden);
    const QString path = SingleInstance::defaultSocketPath();
    const QFileInfo folder(QFileInfo(path).path());
    EXPECT_EQ(folder.path(), QStringLiteral(P_tmpdir)) << path.toStdString();
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("rendivo-%1").arg(::geteuid()))) << path.toStdString();
    EXPECT_EQ(QDir::root().entryList(QDir::AllEntries | QDir::Hidden), rootBefore);
}

// A private runtime folder keeps the name an instance of an earlier version
// listens on, so that a launch after an update still finds it.
TEST(SingleInstanceSocket, KeepsItsNameInAPrivateRuntimeFolder) {
    const TempDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(SingleInstance::defaultSocketPath(),
              dir.filePath(QStringLiteral("%1-%2").arg(QCoreApplication::applicationName()).arg(::getuid())));
}

// Another local user at our socket's name: in a folder others can write to
// (a sticky one, as /tmp is), which is where the name would be without a
// folder of the user's own. The socket's mode keeps strangers from
// connecting to ours; it is opened to them here, as a stranger could get
// around it, so that the server's own check is what is tested.
class SingleInstanceOtherUserTest : public SingleInstanceTest {
protected:
    void SetUp() override {
        if (const QString why = whyNoOtherUser(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QByteArray shared = QFile::encodeName(dir.filePath(QStringLiteral("shared")));
        // The other user passes through the test's folder into the shared one.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        ASSERT_EQ(::mkdir(shared.constData(), 0700), 0);
        ASSERT_EQ(::chmod(shared.constData(), 01777), 0);
        path = QFile::decodeName(shared) + QStringLiteral("/Rendivo-1000");
    }
};

// Its "ok" would have ended our launch without a window: it is not asked,
// and our launch runs and listens there itself.
TEST_F(SingleInstanceOtherUserTest, AnotherUsersInstanceIsNotAskedAndTheLaunchRuns) {
    const OtherUsersServer stranger({path}, "ok\n");
    ASSERT_TRUE(stranger.isListening());
    const LogCapture log("app");
    ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
    EXPECT_EQ(log.count(QStringLiteral("%1 is held by user 65534, not this user").arg(path)), 1)
        << log.lines().join('\n').toStdString();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    // The user's next launch is handed over to it.
    EXPECT_EQ(whileServing([this] { return SingleInstance(settings, path).claim(); }), SingleInstance::Claim::handedOver);
    EXPECT_EQ(activations, 1);
}

// The lock's holder names a socket that another user holds now: its "ok"
// is not taken for the holder's, and the launch does not start beside the
// holder either.
TEST_F(SingleInstanceOtherUserTest, HoldersSocketHeldByAnotherUserIsNotAsked) {
    const OtherUsersServer stranger({path}, "ok\n");
    ASSERT_TRUE(stranger.isListening());
    InstanceLock holder(settings);
    ASSERT_EQ(holder.tryTake(), InstanceLock::State::taken);
    ASSERT_TRUE(holder.publish({::getpid(), QStringLiteral("/opt/rendivo/rendivo"), true, {path}}));
    SingleInstance launch(settings, QString(), 1s);
    const LogCapture log("app");
    EXPECT_EQ(launch.claim(), SingleInstance::Claim::unreachable);
    EXPECT_GE(log.count(QStringLiteral("%1 is held by user 65534, not this user").arg(path)), 1)
        << log.lines().join('\n').toStdString();
}

TEST_F(SingleInstanceOtherUserTest, AnotherUsersLaunchIsClosedUnansweredAndShowsNoWindow) {
    ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const LogCapture log("app");
    const OtherUsersRequest stranger = whileServing([this] { return askAsOtherUser(path, "activate\n"); });
    EXPECT_TRUE(stranger.connected);
    EXPECT_TRUE(stranger.closedByServer);
    EXPECT_EQ(stranger.answer, QByteArray());
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(log.count(QStringLiteral("Closed a connection from user 65534 to %1 unanswered").arg(path)), 1)
        << log.lines().join('\n').toStdString();
    // The user's own launches are still answered.
    EXPECT_EQ(ask("activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(activations, 1);
}

// Another user's processes flooding every socket the running instance
// lists: the kernel turns each connection away by the socket's mode before
// the instance accepts anything, so nothing is logged, and the user's own
// launch is handed over meanwhile.
TEST_F(SingleInstanceOtherUserTest, FloodOfEverySocketIsTurnedAwayBeforeAccepting) {
    const LogCapture log("app");
    ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
    const std::optional<InstanceLock::Holder> holder = InstanceLock(settings).readHolder();
    ASSERT_TRUE(holder);
    const QString beside = QDir(settings).filePath(QLatin1StringView(SingleInstance::kSocketFileName));
    EXPECT_EQ(holder->addresses, (QStringList{beside, path}));

    const OtherUsersFlood flood(holder->addresses, 4);
    ASSERT_TRUE(flood.isRunning());
    EXPECT_TRUE(processEventsUntil([&] { return flood.refused() >= 2000; }, 30s)) << flood.refused();
    EXPECT_EQ(whileServing([this] { return SingleInstance(settings, path).claim(); }), SingleInstance::Claim::handedOver);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(flood.connected(), 0);
    EXPECT_EQ(log.count(QStringLiteral("Closed a connection")), 0) << log.lines().join('\n').toStdString();
}

// A socket that stays open to others (an abstract name, where no socket can
// be made beside the lock): a flood of their connections takes turns with
// the rest of the event loop, the user's own request is answered meanwhile,
// and the log says once that strangers were turned away.
TEST_F(SingleInstanceOtherUserTest, FloodOfAnAbstractNameNeitherStallsNorFillsTheLog) {
    const QString name = QStringLiteral("@rendivo-test-flood-%1").arg(::getpid());
    int answered = 0;
    LocalLineServer server(64, [&answered](const QByteArray&) {
        ++answered;
        return QByteArray("ok\n");
    });
    ASSERT_TRUE(server.listen(name)) << server.errorString().toStdString();
    const LogCapture log("app");
    const OtherUsersFlood flood({name}, 2);
    ASSERT_TRUE(flood.isRunning());
    EXPECT_TRUE(processEventsUntil([&] { return flood.connected() >= 2000; }, 30s)) << flood.connected();
    bool timerFired = false;
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });
    EXPECT_TRUE(processEventsUntil([&] { return timerFired; }, 30s));
    const std::optional<QByteArray> own =
        whileServing([&name] { return LocalLineServer::ask(name, "activate\n", 20000, 20000); });
    EXPECT_EQ(own, QByteArray("ok\n"));
    EXPECT_EQ(answered, 1) << "strangers are never answered";
    EXPECT_EQ(log.count(QStringLiteral("Closed a connection from user 65534 to %1 unanswered").arg(name)), 1)
        << log.lines().mid(0, 5).join('\n').toStdString();
    EXPECT_LE(log.lines().size(), 2) << log.lines().mid(0, 5).join('\n').toStdString();
}

// What a peer sends, and what it gets: an answer and the connection closed,
// or (nullopt) nothing while the server waits for the rest of its line.
struct PeerCase {
    std::string_view name;
    QByteArray sends;
    std::optional<QByteArray> answer;
};

const PeerCase kPeerCases[] = {
    {"Activate", "activate\n", QByteArray("ok\n")},
    {"UnknownRequest", "open\n", QByteArray("?\n")},
    {"LongGarbageIsDropped", QByteArray(64 * 1024, 'x'), QByteArray()},
    {"LongGarbageLineIsDropped", QByteArray(64 * 1024, 'x') + '\n', QByteArray()},
    {"SilentPeer", "", std::nullopt},
    {"HalfARequest", "activ", std::nullopt},
};

class SingleInstancePeerTest : public SingleInstanceTest, public ::testing::WithParamInterface<PeerCase> {};

// Whatever one peer does, the server keeps serving the next one, and every
// connection is closed by the end.
TEST_P(SingleInstancePeerTest, ServerAnswersAndStillServesTheNext) {
    const PeerCase& row = GetParam();
    const int fdsBefore = openFdCount();
    ASSERT_EQ(claimFirst(), SingleInstance::Claim::primary);
    const int peer = connectByHand(path);
    ASSERT_GE(peer, 0);
    (void)::send(peer, row.sends.constData(), size_t(row.sends.size()), MSG_NOSIGNAL);
    if (row.answer) {
        // Answered (or dropped) and closed by the server.
        pollfd entry{peer, POLLIN, 0};
        EXPECT_TRUE(processEventsUntil([&] { return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR)); }, 10s));
        QByteArray answer;
        char chunk[64];
        ssize_t count = 0;
        while ((count = ::recv(peer, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
            answer.append(chunk, count);
        EXPECT_EQ(answer, *row.answer);
    }
    // While the peer still holds its connection.
    EXPECT_EQ(ask("activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(activations, row.sends == "activate\n" ? 2 : 1);
    ::close(peer);
    first.reset();
    EXPECT_EQ(openFdCount(), fdsBefore);
    EXPECT_FALSE(QFileInfo::exists(path)) << "the socket goes with its server";
}

INSTANTIATE_TEST_SUITE_P(Peers, SingleInstancePeerTest, ::testing::ValuesIn(kPeerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A launch in a process of its own (tests/app/instanceprogram), which
// prints its claim and what it was asked to do.
class Launch {
public:
    // `socket`: a path, or "default" for the one its environment gives;
    // `environment`: variables set (or, without a value, unset) for it.
    Launch(const QString& settings, const QString& socket, std::chrono::milliseconds wait,
           const std::map<QString, std::optional<QString>>& environment = {}) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) {
            if (value)
                variables.insert(name, *value);
            else
                variables.remove(name);
        }
        m_process.setProcessEnvironment(variables);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/SingleInstanceProgram"),
                        {settings, socket, QString::number(wait.count())});
    }
    ~Launch() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Waits until the output holds a line that contains one of `texts`, and
    // answers the first such line (empty when the process ended first).
    // The time limit only keeps a broken run from hanging: a machine's speed
    // never decides the outcome.
    QByteArray waitForLine(std::initializer_list<const char*> texts) {
        for (;;) {
            m_output += m_process.readAll();
            for (const QByteArray& line : m_output.split('\n'))
                for (const char* text : texts)
                    if (line.contains(text))
                        return line;
            if (!m_process.waitForReadyRead(120000))
                return {};
        }
    }
    void send(const char* command) {
        m_process.write(QByteArray(command) + '\n');
        m_process.waitForBytesWritten(10000);
    }
    // How many whole lines read `line` so far.
    qsizetype count(const QByteArray& line) {
        m_output += m_process.readAll();
        return m_output.split('\n').count(line);
    }
    QProcess& process() { return m_process; }
    const QByteArray& output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A launch that finds the running instance busy (its GUI thread held, as a
// quit's work holds it) or ending (quitting, its event loop still running):
// it says it waits, and the outcome follows what the first one does next.
// A launch that gave up at once would print its claim before it waits.
enum class Then { serves, ends, isKilled };

struct BusyCase {
    std::string_view name;
    const char* state;  // the first instance's command: "hold" or "ending"
    Then then;
    const char* claim;  // the second launch's
    qsizetype activations;  // of the first instance's window
};

const BusyCase kBusyCases[] = {
    {"BusyThenAnswers", "hold", Then::serves, "claim handedOver", 1},
    {"BusyThenEnds", "hold", Then::ends, "claim primary", 0},
    {"BusyThenKilled", "hold", Then::isKilled, "claim primary", 0},
    {"EndingThenEnds", "ending", Then::ends, "claim primary", 0},
};

class SecondLaunchTest : public ::testing::TestWithParam<BusyCase> {
protected:
    TempDir dir;
    QString settings = dir.filePath(QStringLiteral("config/Rendivo"));
    QString path = dir.filePath(QStringLiteral("Rendivo-1000"));
};

TEST_P(SecondLaunchTest, WaitsForTheFirstAndStartsOrIsHandedOver) {
    const BusyCase& row = GetParam();
    // Longer than any run of this test takes, so that only the first
    // instance's doing decides the outcome.
    constexpr std::chrono::milliseconds kWait{300'000};
    Launch first(settings, path, kWait);
    ASSERT_EQ(first.waitForLine({"claim "}), "claim primary") << first.output().toStdString();
    first.send(row.state);
    ASSERT_EQ(first.waitForLine({row.state}), row.state);

    Launch second(settings, path, kWait);
    const QByteArray said = second.waitForLine({"waiting up to", "claim "});
    ASSERT_TRUE(said.contains("waiting up to")) << second.output().toStdString();

    switch (row.then) {
    case Then::serves: first.send("serve"); break;
    case Then::ends: first.send("end"); break;
    case Then::isKilled: first.process().kill(); break;
    }
    EXPECT_EQ(second.waitForLine({"claim "}), row.claim) << second.output().toStdString();
    if (row.then != Then::isKilled) {
        first.send("end");
        ASSERT_TRUE(first.process().waitForFinished(60000));
        EXPECT_EQ(first.process().exitCode(), 0);
    }
    EXPECT_EQ(first.count("activated"), row.activations) << first.output().toStdString();

    if (QByteArray(row.claim) == "claim primary") {
        // The second runs now, and a third launch is handed over to it.
        Launch third(settings, path, kWait);
        EXPECT_EQ(third.waitForLine({"claim "}), "claim handedOver") << third.output().toStdString();
        EXPECT_EQ(second.waitForLine({"activated"}), "activated");
        second.send("end");
        EXPECT_TRUE(second.process().waitForFinished(60000));
        EXPECT_FALSE(QFileInfo::exists(path)) << "the socket goes with its instance";
    }
}

INSTANTIATE_TEST_SUITE_P(FirstInstances, SecondLaunchTest, ::testing::ValuesIn(kBusyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A killed instance leaves its lock free: the next launch runs, and the
// one after it is handed over to that one.
TEST(KilledInstanceTest, NextLaunchRuns) {
    const TempDir dir;
    const QString settings = dir.filePath(QStringLiteral("config/Rendivo"));
    const QString path = dir.filePath(QStringLiteral("Rendivo-1000"));
    constexpr std::chrono::milliseconds kWait{300'000};
    Launch first(settings, path, kWait);
    ASSERT_EQ(first.waitForLine({"claim "}), "claim primary") << first.output().toStdString();
    first.process().kill();
    ASSERT_TRUE(first.process().waitForFinished(30000));
    Launch second(settings, path, kWait);
    EXPECT_EQ(second.waitForLine({"claim "}), "claim primary") << second.output().toStdString();
    Launch third(settings, path, kWait);
    EXPECT_EQ(third.waitForLine({"claim "}), "claim handedOver") << third.output().toStdString();
    EXPECT_EQ(second.waitForLine({"activated"}), "activated");
}

// Launches of one user with one settings folder meet whatever their
// environments say of runtime and temporary folders: one started from the
// desktop beside one from `su -` or `ssh -X`, two with TMPDIRs of their own
// in a session without XDG_RUNTIME_DIR, and another local user holding every
// name this user's runtime folder could take in the temporary folder.
enum class Tmp { runtimeFolder, ownTmpdir, otherTmpdir, systemTmp, shared };

struct MeetCase {
    std::string_view name;
    Tmp first;
    Tmp second;
    bool othersTakeEveryName = false;  // in the shared folder; needs the superuser
};

const MeetCase kMeetCases[] = {
    {"RuntimeFolderThenNone", Tmp::runtimeFolder, Tmp::otherTmpdir},
    {"NoneThenRuntimeFolder", Tmp::ownTmpdir, Tmp::runtimeFolder},
    {"DifferentTmpdirs", Tmp::ownTmpdir, Tmp::otherTmpdir},
    {"TmpdirThenNoTmpdir", Tmp::ownTmpdir, Tmp::systemTmp},
    {"OthersTookEveryName", Tmp::shared, Tmp::shared, true},
    {"OthersTookEveryNameThenRuntimeFolder", Tmp::shared, Tmp::runtimeFolder, true},
};

class MeetTest : public ::testing::TestWithParam<MeetCase> {
protected:
    std::map<QString, std::optional<QString>> environment(Tmp tmp) const {
        const auto folder = [this](const char* name) { return std::optional(dir.filePath(QLatin1String(name))); };
        switch (tmp) {
        case Tmp::runtimeFolder: return {{"XDG_RUNTIME_DIR", folder("runtime")}, {"TMPDIR", folder("tmp-a")}};
        case Tmp::ownTmpdir: return {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", folder("tmp-a")}};
        case Tmp::otherTmpdir: return {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", folder("tmp-b")}};
        case Tmp::systemTmp: return {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", std::nullopt}};
        case Tmp::shared: return {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", folder("shared")}};
        }
        return {};
    }

    TempDir dir;
    QString settings = dir.filePath(QStringLiteral("config/Rendivo"));
};

TEST_P(MeetTest, LaterLaunchIsHandedOver) {
    const MeetCase& row = GetParam();
    if (row.othersTakeEveryName && !whyNoOtherUser().isEmpty())
        GTEST_SKIP() << whyNoOtherUser().toStdString();
    for (const char* name : {"runtime", "tmp-a", "tmp-b"}) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QLatin1String(name))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QLatin1String(name)),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString shared = dir.filePath(QStringLiteral("shared"));
    if (row.othersTakeEveryName) {
        // A /tmp of the test's: sticky and open to all, the other user's
        // folders at all the names.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_TRUE(giveEveryRuntimeNameToOtherUser(shared));
    }
    constexpr std::chrono::milliseconds kWait{300'000};
    Launch first(settings, QStringLiteral("default"), kWait, environment(row.first));
    ASSERT_EQ(first.waitForLine({"claim "}), "claim primary") << first.output().toStdString();
    Launch second(settings, QStringLiteral("default"), kWait, environment(row.second));
    EXPECT_EQ(second.waitForLine({"claim "}), "claim handedOver") << second.output().toStdString();
    ASSERT_TRUE(second.process().waitForFinished(60000));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(first.waitForLine({"activated"}), "activated") << first.output().toStdString();
    if (row.othersTakeEveryName) {
        EXPECT_TRUE(first.output().contains("No folder for runtime files")) << first.output().toStdString();
    }
    first.send("end");
    EXPECT_TRUE(first.process().waitForFinished(60000));
}

INSTANTIATE_TEST_SUITE_P(Environments, MeetTest, ::testing::ValuesIn(kMeetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
