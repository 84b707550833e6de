#pragma once

// The CPU the encoder measurement of a running Rendivo uses, seen from
// outside: its threads named "rendivo.calib" (the thread that runs or waits
// for the measurement, and in builds that measure in-process the encoder's
// threads it starts, which take its name) and its measuring processes.
//
// A measuring process is told by what it is, never by who its parent is:
// the program that measures is not the program's child (the short-lived
// program it starts forks it and ends, and the system, a subreaper or the
// program itself may collect it). It is a process named after the
// measuring program ("rendivo-encoder", the name cut to 15 characters) that
// is in the program's process group (the probe starts the program in a
// group of its own, which nothing the program starts leaves) or whose last
// argument, its scratch folder, lies in the program's temporary folder
// (given when the run has one of its own). The short-lived starter is one
// too: it loads the measuring program's libraries.
//
// Each process is watched through a process descriptor, its CPU clock read
// at every sample() (the probe's waits call it every 2 ms), new processes
// looked for every 10 ms (only those not seen yet are read). A process that
// ends is read once more as it ends; when the probe is its reaper (a
// subreaper, see collectOrphans()) its whole use is read from its
// collection, its exit included. Otherwise what it used after its last
// sample, up to 2 ms of its threads and its exit, is missed.
//
// With the program's temporary folder given, the scratch folders made there
// are counted as well (inotify): each measurement makes one just before it
// starts its process, so a folder made while no measuring process was found
// says that the look for them failed, and no folder that no process was
// started (the measurement was given up before it came to start one).

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class MeasurementCpu {
public:
    // `program`: the program's id, also its process group's. `scratchParent`:
    // the program's own temporary folder, or "" when it shares one with
    // others (then only the process group tells).
    MeasurementCpu(pid_t program, const std::string& scratchParent)
        : m_program(program), m_scratchParent(scratchParent) {
        if (!scratchParent.empty())
            m_scratchPrefix = scratchParent + "/" + kScratchPrefix;
    }
    ~MeasurementCpu() {
        for (Process& process : m_processes)
            closeDescriptor(process);
        if (m_folders >= 0)
            close(m_folders);
    }
    MeasurementCpu(const MeasurementCpu&) = delete;
    MeasurementCpu& operator=(const MeasurementCpu&) = delete;

    // Makes this process the reaper of the orphans among its descendants,
    // the measuring processes included, so that an ended one's whole CPU is
    // read from its collection. Before the program starts.
    static void collectOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

    // Starts looking for measuring processes (found() counts them from
    // here), without counting their CPU yet.
    void watch() {
        m_watching = true;
        if (!m_scratchParent.empty() && m_folders < 0) {
            m_folders = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_folders >= 0 && inotify_add_watch(m_folders, m_scratchParent.c_str(), IN_CREATE | IN_ONLYDIR) < 0) {
                close(m_folders);
                m_folders = -1;
            }
        }
        sample(true);
    }

    // Starts counting from now: what was used before does not count.
    void start() {
        m_watching = true;
        m_counting = false;
        m_threads.clear();
        sample(true);
        for (auto& [id, use] : m_threads)
            use.first = use.last;
        for (Process& process : m_processes) {
            process.counted = !process.ended;
            process.first = process.last;
        }
        m_counting = true;
    }

    // Reads the threads and processes of the measurement: the processes'
    // clocks each time, the rest at most every 10 ms unless `now` is set.
    void sample(bool now = false) {
        if (!m_watching)
            return;
        readProcesses();
        // A scratch folder made: its process is being started, looked for now.
        if (readFolders())
            now = true;
        const auto at = std::chrono::steady_clock::now();
        if (!now && at - m_lastSample < std::chrono::milliseconds(10))
            return;
        m_lastSample = at;
        readThreads();
        findProcesses();
        readProcesses();
    }

    // Seconds used since start(): by the measuring processes, by the threads.
    double processSeconds() const {
        double seconds = 0;
        for (const Process& process : m_processes)
            if (process.counted)
                seconds += process.last - process.first;
        return seconds;
    }
    double threadSeconds() const {
        double seconds = 0;
        for (const auto& [id, use] : m_threads)
            seconds += use.last - use.first;
        return seconds;
    }
    // Measuring processes seen since watch(); those counted since start();
    // those of them whose whole use was read at their collection.
    int found() const { return int(m_processes.size()); }
    int counted() const {
        int n = 0;
        for (const Process& process : m_processes)
            n += process.counted ? 1 : 0;
        return n;
    }
    // Scratch folders made in the program's temporary folder since watch();
    // -1 when they are not watched.
    int scratchFolders() const { return m_folders >= 0 ? m_scratchFolders : -1; }
    int collected() const {
        int n = 0;
        for (const Process& process : m_processes)
            n += process.counted && process.collected ? 1 : 0;
        return n;
    }

private:
    struct Use {
        double first = 0;  // at start(), or 0 for one that came later
        double last = 0;
    };
    struct Process {
        pid_t id = 0;
        int descriptor = -1;  // its pidfd, watched for its end
        double first = 0;
        double last = 0;
        bool counted = false;  // alive at start() or found after it
        bool ended = false;
        bool collecting = false;  // ended, its collection here still to try
        bool collected = false;  // by this process, its whole use read then
    };
    // What /proc/<id>/stat says of a process that matters here.
    struct Stat {
        std::string name;
        pid_t group = 0;
        bool read = false;
    };

    static void closeDescriptor(Process& process) {
        if (process.descriptor >= 0)
            close(process.descriptor);
        process.descriptor = -1;
    }

    static double clockSeconds(pid_t id) {
        clockid_t clock{};
        timespec time{};
        if (clock_getcpuclockid(id, &clock) != 0 || clock_gettime(clock, &time) != 0)
            return -1;
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    }

    void readProcesses() {
        for (Process& process : m_processes) {
            if (process.ended) {
                if (process.collecting)
                    collect(process);
                continue;
            }
            pollfd watched{process.descriptor, POLLIN, 0};
            const bool ending = poll(&watched, 1, 0) > 0;
            // While its descriptor says it runs, its id is its own.
            if (!ending) {
                const double seconds = clockSeconds(process.id);
                if (seconds >= 0)
                    process.last = seconds;
                continue;
            }
            // Ended: a zombie still tells its clock; its collection, when it
            // is this process's to collect, tells it all, the exit included.
            process.ended = true;
            process.collecting = true;
            const double zombie = clockSeconds(process.id);
            if (zombie > process.last)
                process.last = zombie;
            collect(process);
            closeDescriptor(process);
        }
    }

    // Collects an ended process when it is this process's child, and reads
    // its whole use then; tried again later while it is not ready yet.
    static void collect(Process& process) {
        rusage use{};
        const pid_t collected = wait4(process.id, nullptr, WNOHANG, &use);
        if (collected == 0)
            return;
        process.collecting = false;
        if (collected != process.id)
            return;
        const double whole = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                             double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        if (whole > process.last)
            process.last = whole;
        process.collected = true;
    }

    // Counts the scratch folders made since the last call; true if any.
    bool readFolders() {
        if (m_folders < 0)
            return false;
        bool made = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_folders, buffer, sizeof buffer);
            if (n <= 0)
                return made;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_ISDIR) && event->len > 0 &&
                    std::string_view(event->name).starts_with(kScratchPrefix)) {
                    ++m_scratchFolders;
                    made = true;
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    void readThreads() {
        const std::string tasks = "/proc/" + std::to_string(m_program) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const pid_t tid = pid_t(std::atoi(entry->d_name));
            if (tid <= 0)
                continue;
            // A thread's name is read once, but a pool's thread's again: the
            // measurement's takes its name as it starts, from its pool's
            // (which a thread started there inherits until it names itself).
            const auto named = m_names.find(tid);
            if (named == m_names.end() || named->second.starts_with("com.rendivo.poo"))
                m_names[tid] = firstLine(tasks + "/" + entry->d_name + "/comm");
            if (m_names[tid] != "rendivo.calib")
                continue;
            const double used = std::strtod(firstLine(tasks + "/" + entry->d_name + "/schedstat").c_str(), nullptr) / 1e9;
            const auto [use, added] = m_threads.try_emplace(tid);
            use->second.last = used;
            if (added && !m_counting)
                use->second.first = used;
        }
        closedir(dir);
    }

    // Looks at the processes not seen yet. One that is neither a measuring
    // process nor might become one (a process of the program's group, or
    // named like the program, may be one that has not started the
    // measuring program yet) is not read again while its id stays in use.
    void findProcesses() {
        DIR* dir = opendir("/proc");
        if (!dir)
            return;
        std::set<pid_t> listed;
        while (const dirent* entry = readdir(dir)) {
            const pid_t id = pid_t(std::atoi(entry->d_name));
            if (id <= 0)
                continue;
            listed.insert(id);
            if (m_known.count(id) || m_passed.count(id))
                continue;
            const Stat stat = readStat(id);
            if (!stat.read)
                continue;
            const bool named = stat.name == "rendivo-encoder";
            if (named && (stat.group == m_program || inScratchFolder(id))) {
                add(id);
                continue;
            }
            if (!named && stat.group != m_program && !stat.name.starts_with("rendivo") &&
                !stat.name.starts_with("com.rendivo"))
                m_passed.insert(id);
        }
        closedir(dir);
        // An id no longer in use may name a new process next time.
        std::erase_if(m_known, [&](pid_t id) { return !listed.count(id); });
        std::erase_if(m_passed, [&](pid_t id) { return !listed.count(id); });
    }

    void add(pid_t id) {
        Process process;
        process.id = id;
        process.descriptor = int(syscall(SYS_pidfd_open, id, 0));
        // Gone already (and collected): nothing of it can be read.
        if (process.descriptor < 0)
            return;
        // Still the process looked at: the id was not given to another
        // between the look and the descriptor.
        const Stat stat = readStat(id);
        if (!stat.read || stat.name != "rendivo-encoder") {
            closeDescriptor(process);
            return;
        }
        process.counted = m_counting;
        m_known.insert(id);
        m_processes.push_back(process);
    }

    // Whether the last argument of process `id` is a scratch folder in the
    // program's temporary folder (a zombie's arguments cannot be read).
    bool inScratchFolder(pid_t id) const {
        if (m_scratchPrefix.empty())
            return false;
        const std::string arguments = wholeFile("/proc/" + std::to_string(id) + "/cmdline");
        if (arguments.empty())
            return false;
        const std::size_t end = arguments.back() == '\0' ? arguments.size() - 1 : arguments.size();
        const std::size_t begin = arguments.rfind('\0', end == 0 ? 0 : end - 1);
        const std::string last = arguments.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
        return last.starts_with(m_scratchPrefix);
    }

    static Stat readStat(pid_t id) {
        // "id (name) state parent group ...": the name may hold spaces and
        // parentheses, the last ')' ends it.
        const std::string line = wholeFile("/proc/" + std::to_string(id) + "/stat");
        Stat stat;
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return stat;
        stat.name = line.substr(open + 1, close - open - 1);
        int parent = 0;
        int group = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3)
            return stat;
        stat.group = pid_t(group);
        stat.read = true;
        return stat;
    }

    static std::string wholeFile(const std::string& path) {
        std::string text;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return text;
        char buffer[1024];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, std::size_t(n));
        }
        close(fd);
        return text;
    }
    static std::string firstLine(const std::string& path) {
        std::string text = wholeFile(path);
        const std::size_t end = text.find('\n');
        if (end != std::string::npos)
            text.resize(end);
        return text;
    }

    static constexpr char kScratchPrefix[] = "rendivo-calibration-";

    pid_t m_program;
    std::string m_scratchParent;
    std::string m_scratchPrefix;
    int m_folders = -1;  // the inotify watch of m_scratchParent
    int m_scratchFolders = 0;
    bool m_watching = false;
    bool m_counting = false;
    std::chrono::steady_clock::time_point m_lastSample;
    std::vector<Process> m_processes;
    std::set<pid_t> m_known;  // ids of m_processes still in use
    std::set<pid_t> m_passed;  // ids looked at, no measuring process
    std::map<pid_t, std::string> m_names;
    std::map<pid_t, Use> m_threads;
};
