// An assistive tool for the tests, on a private session bus. It stands in
// for the desktop's accessibility services: "org.a11y.Bus" answers with the
// session bus's own address and says accessibility is on, and a registry
// ("org.a11y.atspi.Registry") tells applications that someone listens to
// object, window and focus events. Then it behaves as a screen reader does:
// it asks every application on the bus for its whole accessibility tree,
// again and again (each object's children, parent, index in its parent,
// name, role, state, relations, interfaces and extent), and it looks at the
// object of every event as it arrives, and at that object's parents.
//
//     AccessibilityClient <session bus address>
//
// Standard output: "ready" once the bus is served, then "walked <objects>"
// after each walk of the tree. Standard input takes one command a line:
// "press <name>" presses the first object called <name> that offers an
// action (a button, as the tool's user does) and answers "pressed <name>"
// or "missing <name>". Every call waits at most two seconds, so an
// application that stops answering never holds the tool up. It runs until
// it is ended.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

// One listened event as the registry lists it: (listener's bus name, event).
struct EventListener {
    QString bus;
    QString event;
};
Q_DECLARE_METATYPE(EventListener)

QDBusArgument& operator<<(QDBusArgument& argument, const EventListener& listener) {
    argument.beginStructure();
    argument << listener.bus << listener.event;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, EventListener& listener) {
    argument.beginStructure();
    argument >> listener.bus >> listener.event;
    argument.endStructure();
    return argument;
}

namespace {

constexpr int kCallTimeoutMs = 2000;
constexpr int kMostObjects = 1500;
constexpr int kDeepest = 40;
constexpr int kParentsLookedAt = 12;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

void say(const std::string& line) { std::cout << line << std::endl; }

// The desktop's side: where the accessibility bus is, that it is wanted,
// and which events are listened to. Served on a thread of its own, so that
// an application's blocking call is answered while the walker waits for it.
class DesktopServices : public QDBusVirtualObject {
public:
    explicit DesktopServices(QString address) : m_address(std::move(address)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString& member = message.member();
        if (message.interface() == QLatin1String("org.a11y.Bus") && member == QLatin1String("GetAddress"))
            return connection.send(message.createReply(m_address));
        if (message.interface() == kProperties && member == QLatin1String("Get"))
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
        if (message.interface() == kProperties && member == QLatin1String("GetAll")) {
            const QVariantMap all{{QStringLiteral("IsEnabled"), true}, {QStringLiteral("ScreenReaderEnabled"), true}};
            return connection.send(message.createReply(all));
        }
        if (member == QLatin1String("GetRegisteredEvents")) {
            QList<EventListener> events;
            for (const char* event : {"object:", "window:", "focus:"})
                events.append(EventListener{connection.baseService(), QString::fromLatin1(event)});
            return connection.send(message.createReply(QVariant::fromValue(events)));
        }
        return false;
    }

private:
    QString m_address;
};

struct Node {
    QString service;
    QString path;
    bool operator<(const Node& other) const {
        return std::pair(service, path) < std::pair(other.service, other.path);
    }
};

class ScreenReader : public QObject {
    Q_OBJECT
public:
    explicit ScreenReader(QDBusConnection bus) : m_bus(std::move(bus)) {
        struct Listened {
            const char* interface;
            std::vector<const char*> members;
        };
        for (const Listened& listened : {Listened{"Object", {"StateChanged", "ChildrenChanged", "PropertyChange"}},
                                         Listened{"Window", {"Activate", "Deactivate"}}, Listened{"Focus", {"Focus"}}})
            for (const char* member : listened.members)
                m_bus.connect(QString(), QString(),
                              QStringLiteral("org.a11y.atspi.Event.") + QLatin1String(listened.interface),
                              QLatin1String(member), this, SLOT(eventArrived(QDBusMessage)));
    }

    // Asks every application for its tree; answers how many objects answered.
    int walk() {
        m_seen.clear();
        int answered = 0;
        for (const QString& service : applications())
            answered += visit(Node{service, kRoot}, 0);
        return answered;
    }

    // Presses the first object called `name` that takes the press: the one
    // pressed last under that name while it is still there, else the first
    // one a search of the tree meets.
    bool press(const QString& name) {
        if (const auto last = m_pressed.find(name); last != m_pressed.end() && tryPress(last->second, name))
            return true;
        m_seen.clear();
        for (const QString& service : applications())
            if (search(Node{service, kRoot}, name, 0))
                return true;
        return false;
    }

    // Looks at the objects of the events that came since the last look, and
    // at their parents; answers how many objects answered.
    int readEvents() {
        const std::set<Node> arrived = std::exchange(m_events, {});
        int answered = 0;
        for (Node node : arrived) {
            for (int up = 0; up < kParentsLookedAt && !node.path.isEmpty() && inspect(node); ++up) {
                ++answered;
                node = parentOf(node);
            }
        }
        return answered;
    }

private slots:
    // Many events are about one object (a time that counts): each object is
    // looked at once a turn.
    void eventArrived(const QDBusMessage& event) { m_events.insert(Node{event.service(), event.path()}); }

private:
    QStringList applications() {
        QStringList found;
        const QDBusReply<QStringList> names = m_bus.interface()->registeredServiceNames();
        if (!names.isValid())
            return found;
        for (const QString& name : names.value())
            if (name.startsWith(QLatin1Char(':')) && name != m_bus.baseService())
                found.append(name);
        return found;
    }

    QDBusMessage call(const Node& node, const QString& interface, const QString& member,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, member);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    }

    QDBusVariant property(const Node& node, const QString& name) {
        const QDBusMessage reply = call(node, kProperties, QStringLiteral("Get"), {kAccessible, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>();
    }

    QString text(const Node& node, const QString& name) { return property(node, name).variant().toString(); }

    static Node reference(const QDBusArgument& argument) {
        Node node;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> node.service >> path;
        argument.endStructure();
        node.path = path.path();
        return node;
    }

    Node parentOf(const Node& node) {
        const QVariant parent = property(node, QStringLiteral("Parent")).variant();
        if (!parent.canConvert<QDBusArgument>())
            return {};
        Node found = reference(parent.value<QDBusArgument>());
        return found.path == QLatin1String("/org/a11y/atspi/null") ? Node{} : found;
    }

    static std::vector<Node> children(const QDBusMessage& reply) {
        std::vector<Node> nodes;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return nodes;
        const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd())
            nodes.push_back(reference(array));
        array.endArray();
        return nodes;
    }

    // What a screen reader asks of one object; false when it is gone.
    bool inspect(const Node& node) {
        if (call(node, kAccessible, QStringLiteral("GetRole")).type() != QDBusMessage::ReplyMessage)
            return false;
        text(node, QStringLiteral("Name"));
        text(node, QStringLiteral("Description"));
        call(node, kAccessible, QStringLiteral("GetIndexInParent"));
        call(node, kAccessible, QStringLiteral("GetState"));
        call(node, kAccessible, QStringLiteral("GetRelationSet"));
        const QDBusMessage interfaces = call(node, kAccessible, QStringLiteral("GetInterfaces"));
        const QStringList offered =
            interfaces.arguments().isEmpty() ? QStringList() : interfaces.arguments().first().toStringList();
        if (offered.contains(kComponent))
            call(node, kComponent, QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
        return true;
    }

    // Presses `node` when it is called `name` and its first action is a
    // press (a button, a menu item), not the focus every control takes.
    bool tryPress(const Node& node, const QString& name) {
        if (text(node, QStringLiteral("Name")) != name)
            return false;
        const QDBusMessage first = call(node, kAction, QStringLiteral("GetName"), {0});
        const QString action = first.arguments().isEmpty() ? QString() : first.arguments().first().toString();
        if (!QStringList{QStringLiteral("Press"), QStringLiteral("Toggle"), QStringLiteral("ShowMenu")}.contains(action))
            return false;
        if (call(node, kAction, QStringLiteral("DoAction"), {0}).type() != QDBusMessage::ReplyMessage)
            return false;
        m_pressed[name] = node;
        return true;
    }

    bool search(const Node& node, const QString& name, int depth) {
        if (depth > kDeepest || int(m_seen.size()) >= kMostObjects || !m_seen.insert(node).second)
            return false;
        if (tryPress(node, name))
            return true;
        for (const Node& child : children(call(node, kAccessible, QStringLiteral("GetChildren"))))
            if (search(child, name, depth + 1))
                return true;
        return false;
    }

    // A command waits on standard input: the walk gives way to it.
    static bool commandWaiting() {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, 0) > 0;
    }

    int visit(const Node& node, int depth) {
        if (depth > kDeepest || int(m_seen.size()) >= kMostObjects || !m_seen.insert(node).second ||
            commandWaiting())
            return 0;
        if (!inspect(node))
            return 0;
        property(node, QStringLiteral("Parent"));
        int answered = 1;
        for (const Node& child : children(call(node, kAccessible, QStringLiteral("GetChildren"))))
            answered += visit(child, depth + 1);
        return answered;
    }

    QDBusConnection m_bus;
    std::set<Node> m_seen;
    std::set<Node> m_events;
    std::map<QString, Node> m_pressed;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<EventListener>();
    qDBusRegisterMetaType<QList<EventListener>>();
    if (argc < 2) {
        std::fprintf(stderr, "usage: AccessibilityClient <session bus address>\n");
        return 2;
    }
    const QString address = QString::fromLocal8Bit(argv[1]);
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("private session"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no bus at %s\n", argv[1]);
        return 1;
    }
    // Both live until the process is ended.
    auto* serving = new QThread;
    serving->start();
    auto* desktop = new DesktopServices(address);
    desktop->moveToThread(serving);
    if (!bus.registerVirtualObject(QStringLiteral("/org/a11y/bus"), desktop) ||
        !bus.registerVirtualObject(QStringLiteral("/org/a11y/atspi/registry"), desktop) ||
        !bus.registerService(QStringLiteral("org.a11y.Bus")) ||
        !bus.registerService(QStringLiteral("org.a11y.atspi.Registry"))) {
        std::fprintf(stderr, "cannot serve the accessibility bus\n");
        return 1;
    }

    ScreenReader reader(bus);
    say("ready");
    // A turn of the event loop looks at what the events since the last turn
    // were about, then walks the tree once.
    QTimer walking;
    walking.setInterval(0);
    QObject::connect(&walking, &QTimer::timeout, &reader, [&reader] {
        reader.readEvents();
        say("walked " + std::to_string(reader.walk()));
    });
    walking.start();

    std::string pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &reader, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const QString command = QString::fromStdString(pending.substr(0, end));
            if (command.startsWith(QLatin1String("press "))) {
                const QString name = command.mid(6);
                say((reader.press(name) ? "pressed " : "missing ") + name.toStdString());
            }
        }
    });
    return application.exec();
}

#include "AccessibilityClient.moc"
