// An assistive tool for the tests, on a private session bus. It stands in
// for the desktop's accessibility services: "org.a11y.Bus" answers with the
// session bus's own address and says accessibility is on, and a registry
// ("org.a11y.atspi.Registry") tells applications that someone listens to
// object, window and focus events. Then it behaves as a screen reader does:
// it asks every application on the bus for its whole accessibility tree,
// again and again (each object's parent, index in its parent, name, role,
// state, relations, interfaces and extent, then its children one by one),
// and it looks at the object of every event as it arrives, and at that
// object's parents.
//
// Children are asked for by index, as a screen reader does: it counts an
// object's children, then asks for each, and the application runs between
// its requests. Like a reader's cache, it asks for as many children as it
// ever counted at an object until an event says that the object's children
// changed. The toolkit sends no such event when a scroll area's scroll bar
// hides (its content got shorter, its window hid), so the reader asks for
// an index that is gone, and the application must answer it with none.
// Scroll areas (the objects with a scroll bar among their grandchildren)
// are read again between the objects of every walk, so that the moments
// their children change in (a screen going, a form folding) are met.
//
//     AccessibilityClient <session bus address>
//
// Standard output: "ready" once the bus is served, then "walked <objects>"
// after each walk of the tree. Standard input takes one command a line:
// "press <name>" presses the first object called <name> that offers an
// action (a button, as the tool's user does) and answers "pressed <name>"
// or "missing <name>"; "find <name>" answers "shown <name>" when an
// object called <name> is on show, else "hidden <name>". Every call waits
// at most two seconds, so an application that stops answering never holds
// the tool up. It runs until it is ended.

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
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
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
// AT-SPI's role of a scroll bar (ATSPI_ROLE_SCROLL_BAR).
constexpr uint kScrollBarRole = 48;
// How often the scroll areas are read again during a walk.
constexpr qint64 kScrollAreasEveryMs = 25;
// AT-SPI's state of an object on show, scrolled into view or not
// (ATSPI_STATE_VISIBLE), a bit of the first word of its state set.
constexpr uint kVisibleState = 30;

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
        m_sinceScrollAreas.start();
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

    // Asks every application for its whole tree, unless a command comes;
    // answers how many objects answered.
    int walk() {
        m_seen.clear();
        int answered = 0;
        for (const QString& service : applications())
            answered += visit(Node{service, kRoot}, 0);
        return answered;
    }

    // Asks every scroll area met so far for as many children as it counted
    // there, by index; forgets the scroll areas that are gone.
    void readScrollAreas() {
        m_sinceScrollAreas.start();
        for (auto area = m_scrollAreas.begin(); area != m_scrollAreas.end();) {
            const QDBusMessage count =
                call(*area, kProperties, QStringLiteral("Get"), {kAccessible, QStringLiteral("ChildCount")});
            if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty()) {
                m_counted.erase(*area);
                area = m_scrollAreas.erase(area);
                continue;
            }
            const int asked = counted(*area, count.arguments().first().value<QDBusVariant>().variant().toInt());
            for (int index = 0; index < asked; ++index)
                childAt(*area, index);
            ++area;
        }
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

    // Whether an object called `name` is on show.
    bool shown(const QString& name) {
        m_seen.clear();
        for (const QString& service : applications())
            if (searchShown(Node{service, kRoot}, name, 0))
                return true;
        return false;
    }

    // Looks at the objects of the events that came since the last look, and
    // at their parents, each object once (events come in bursts about one
    // part of a window, whose parents they share); gives way to a command,
    // keeping the events not looked at yet for the next look. Answers how
    // many objects answered.
    int readEvents() {
        std::set<Node> arrived = std::exchange(m_events, {});
        std::set<Node> looked;
        int answered = 0;
        while (!arrived.empty()) {
            if (commandWaiting()) {
                m_events.merge(arrived);
                break;
            }
            Node node = arrived.extract(arrived.begin()).value();
            for (int up = 0; up < kParentsLookedAt && !node.path.isEmpty() && looked.insert(node).second &&
                             inspect(node);
                 ++up) {
                ++answered;
                node = parentOf(node);
            }
        }
        return answered;
    }

private slots:
    // Many events are about one object (a time that counts): each object is
    // looked at once a turn.
    void eventArrived(const QDBusMessage& event) {
        const Node node{event.service(), event.path()};
        m_events.insert(node);
        if (event.member() == QLatin1String("ChildrenChanged"))
            m_counted.erase(node);
    }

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
    bool inspect(const Node& node, uint* role = nullptr) {
        const QDBusMessage roleReply = call(node, kAccessible, QStringLiteral("GetRole"));
        if (roleReply.type() != QDBusMessage::ReplyMessage)
            return false;
        if (role)
            *role = roleReply.arguments().isEmpty() ? 0 : roleReply.arguments().first().toUInt();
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

    bool searchShown(const Node& node, const QString& name, int depth) {
        if (depth > kDeepest || int(m_seen.size()) >= kMostObjects || !m_seen.insert(node).second)
            return false;
        if (text(node, QStringLiteral("Name")) == name) {
            const QDBusMessage state = call(node, kAccessible, QStringLiteral("GetState"));
            if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
                QList<uint> words;
                state.arguments().first().value<QDBusArgument>() >> words;
                if (!words.isEmpty() && (words.first() & (1u << kVisibleState)))
                    return true;
            }
        }
        for (const Node& child : children(call(node, kAccessible, QStringLiteral("GetChildren"))))
            if (searchShown(child, name, depth + 1))
                return true;
        return false;
    }

    // A command waits on standard input: the walk gives way to it.
    static bool commandWaiting() {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return ::poll(&input, 1, 0) > 0;
    }

    // The child at `index` of `node`; an empty node when there is none.
    Node childAt(const Node& node, int index) {
        const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetChildAtIndex"), {index});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
            !reply.arguments().first().canConvert<QDBusArgument>())
            return {};
        const Node child = reference(reply.arguments().first().value<QDBusArgument>());
        return child.path == QLatin1String("/org/a11y/atspi/null") ? Node{} : child;
    }

    // How many children to ask `node` for, now that `count` were counted:
    // the most counted since its children last changed.
    int counted(const Node& node, int count) {
        int& most = m_counted[node];
        most = std::max(most, count);
        return most;
    }

    int visit(const Node& node, int depth) {
        if (depth > kDeepest || int(m_seen.size()) >= kMostObjects || !m_seen.insert(node).second ||
            commandWaiting())
            return 0;
        if (m_sinceScrollAreas.hasExpired(kScrollAreasEveryMs))
            readScrollAreas();
        uint role = 0;
        if (!inspect(node, &role))
            return 0;
        // A scroll bar sits in its container, a child of the scroll area.
        if (role == kScrollBarRole && m_path.size() >= 2)
            m_scrollAreas.insert(m_path[m_path.size() - 2]);
        property(node, QStringLiteral("Parent"));
        int answered = 1;
        const int asked = counted(node, property(node, QStringLiteral("ChildCount")).variant().toInt());
        m_path.push_back(node);
        for (int index = 0; index < asked && !commandWaiting(); ++index)
            if (const Node child = childAt(node, index); !child.path.isEmpty())
                answered += visit(child, depth + 1);
        m_path.pop_back();
        return answered;
    }

    QDBusConnection m_bus;
    std::set<Node> m_seen;
    std::set<Node> m_events;
    std::map<QString, Node> m_pressed;
    // The objects from the root to the one being walked.
    std::vector<Node> m_path;
    // The most children counted at each object since they last changed.
    std::map<Node, int> m_counted;
    // Objects with a scroll bar among their grandchildren.
    std::set<Node> m_scrollAreas;
    QElapsedTimer m_sinceScrollAreas;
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
            } else if (command.startsWith(QLatin1String("find "))) {
                const QString name = command.mid(5);
                say((reader.shown(name) ? "shown " : "hidden ") + name.toStdString());
            }
        }
    });
    return application.exec();
}

#include "AccessibilityClient.moc"
