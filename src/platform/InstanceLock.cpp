#include "platform/InstanceLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rendivo {

namespace {

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;
// A record is a few lines; anything longer is not one.
constexpr qsizetype kMaxRecordBytes = 16 * 1024;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray recordOf(const InstanceLock::Holder& holder) {
    QByteArray text = "pid " + QByteArray::number(holder.pid) + '\n';
    QByteArray program = QFile::encodeName(holder.program);
    program.replace('\n', ' ');
    text += "program " + program + '\n';
    text += holder.listening ? "state listening\n" : "state starting\n";
    for (const QString& address : holder.addresses) {
        const QByteArray name = QFile::encodeName(address);
        if (!name.contains('\n'))
            text += "socket " + name + '\n';
    }
    return text + "end\n";
}

std::optional<InstanceLock::Holder> holderOf(const QByteArray& text) {
    if (!text.endsWith("\nend\n"))
        return std::nullopt;  // empty, or still being written
    InstanceLock::Holder holder;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "program")
            holder.program = QFile::decodeName(value);
        else if (key == "state")
            holder.listening = value == "listening";
        else if (key == "socket" && !value.isEmpty())
            holder.addresses << QFile::decodeName(value);
    }
    if (holder.pid <= 0)
        return std::nullopt;
    return holder;
}

}  // namespace

InstanceLock::InstanceLock(const QString& folder) : m_path(QDir(folder).filePath(QLatin1StringView(kFileName))) {
    if (folder.isEmpty()) {
        m_error = QStringLiteral("no settings folder");
        return;
    }
    // Made as the settings store would make it.
    QDir().mkpath(folder);
    // The folder may be a link (kept with a person's other settings); what
    // counts is that it is this user's, and that not everyone can put or
    // replace files in it. Its group may: with a group of one's own, as many
    // systems give each user, that is the user again, and whoever shares it
    // can change the settings, which decide the library, anyway.
    const OwnedDescriptor directory(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!directory.valid() || ::fstat(directory.get(), &info) != 0) {
        m_error = QStringLiteral("%1: %2").arg(folder, systemError(errno));
        return;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH)) {
        m_error = QStringLiteral("%1 is not a folder of this user's that others cannot write to (owner %2, mode %3)")
                      .arg(folder)
                      .arg(info.st_uid)
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return;
    }
    // O_NONBLOCK: a named pipe at the name must not hold the launch.
    OwnedDescriptor fd(::openat(directory.get(), kFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                kUserOnly));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        m_error = QStringLiteral("%1: %2").arg(m_path, systemError(errno));
        return;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        m_error = QStringLiteral("%1 is not a file of this user's").arg(m_path);
        return;
    }
    // A second name of another file (a hard link) would have that file
    // emptied by each record and its mode narrowed: it is left as it is.
    if (info.st_nlink != 1) {
        m_error = QStringLiteral("%1 is another file's second name (%2 links); it is left as it is")
                      .arg(m_path)
                      .arg(info.st_nlink);
        return;
    }
    if ((info.st_mode & 0777) != kUserOnly && ::fchmod(fd.get(), kUserOnly) != 0) {
        m_error = QStringLiteral("%1: %2").arg(m_path, systemError(errno));
        return;
    }
    m_fd = std::move(fd);
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::State InstanceLock::tryTake() {
    if (!m_fd.valid())
        return State::unavailable;
    if (m_taken)
        return State::taken;
    for (;;) {
        if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) {
            m_taken = true;
            return State::taken;
        }
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return State::held;
        m_error = QStringLiteral("%1: %2").arg(m_path, systemError(errno));
        return State::unavailable;
    }
}

std::optional<InstanceLock::Holder> InstanceLock::readHolder() const {
    if (!m_fd.valid())
        return std::nullopt;
    QByteArray text(kMaxRecordBytes, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < text.size()) {
        const ssize_t count = ::pread(m_fd.get(), text.data() + size, size_t(text.size() - size), off_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        size += count;
    }
    text.truncate(size);
    std::optional<Holder> holder = holderOf(text);
    if (holder && ::kill(pid_t(holder->pid), 0) != 0 && errno == ESRCH)
        return std::nullopt;
    return holder;
}

bool InstanceLock::publish(const Holder& holder) {
    if (!m_taken)
        return false;
    // A reader that comes between the two sees no record, and reads again.
    const QByteArray text = recordOf(holder);
    if (::ftruncate(m_fd.get(), 0) != 0)
        return false;
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t count =
            ::pwrite(m_fd.get(), text.constData() + written, size_t(text.size() - written), off_t(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

void InstanceLock::release() {
    if (!m_taken)
        return;
    // The next holder's readers then find no record of this process.
    (void)::ftruncate(m_fd.get(), 0);
    ::flock(m_fd.get(), LOCK_UN);
    m_taken = false;
}

}  // namespace rendivo
