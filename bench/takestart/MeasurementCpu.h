#pragma once

// The CPU the encoder measurement of a running Rendivo uses, seen from
// outside: its threads named "rendivo.calib" (the thread that runs or waits
// for the measurement, and in builds that measure in-process the encoder's
// threads it starts, which take its name) and its measuring processes (the
// children of those threads). A measuring process is killed as a take
// starts (collected once it has ended), and in-process encoder threads end
// then: what ended is known
// only as far as it was last sampled, so sample() is called often (the
// probe's waits call it at most every 10 ms) and the figure may miss what
// one ended thread or process used in its last 10 ms.

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

class MeasurementCpu {
public:
    explicit MeasurementCpu(pid_t program) : m_program(program) {}

    // Starts counting from now: what was used before does not count.
    void start() {
        m_counting = false;
        m_threads.clear();
        m_processes.clear();
        sample();
        for (auto& [id, use] : m_threads)
            use.first = use.last;
        for (auto& [id, use] : m_processes)
            use.first = use.last;
        m_counting = true;
        m_lastSample = std::chrono::steady_clock::now();
    }

    // Reads the threads and processes of the measurement; at most every
    // 10 ms unless `now` is set.
    void sample(bool now = false) {
        const auto at = std::chrono::steady_clock::now();
        if (m_counting && !now && at - m_lastSample < std::chrono::milliseconds(10))
            return;
        m_lastSample = at;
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
            const double used = firstNumber(tasks + "/" + entry->d_name + "/schedstat") / 1e9;
            if (used >= 0)
                note(m_threads, tid, used);
        }
        closedir(dir);
        // The measuring processes are looked for among all every 100 ms
        // (a folder of each process is read), those found every time.
        if (!m_counting || at - m_lastScan >= std::chrono::milliseconds(100)) {
            m_lastScan = at;
            findChildren();
        }
        for (const pid_t child : m_children) {
            clockid_t clock{};
            timespec time{};
            if (clock_getcpuclockid(child, &clock) == 0 && clock_gettime(clock, &time) == 0)
                note(m_processes, child, double(time.tv_sec) + double(time.tv_nsec) / 1e9);
        }
    }

    // Seconds used since start(): by the measuring processes, by the threads.
    double processSeconds() const { return sum(m_processes); }
    double threadSeconds() const { return sum(m_threads); }

private:
    struct Use {
        double first = 0;  // at start(), or 0 for one that came later
        double last = 0;
    };

    void note(std::map<pid_t, Use>& uses, pid_t id, double seconds) {
        const auto [use, added] = uses.try_emplace(id);
        use->second.last = seconds;
        if (added && !m_counting)
            use->second.first = seconds;
    }
    static double sum(const std::map<pid_t, Use>& uses) {
        double seconds = 0;
        for (const auto& [id, use] : uses)
            seconds += use.last - use.first;
        return seconds;
    }
    static std::string firstLine(const std::string& path) {
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            char buffer[64];
            if (std::fgets(buffer, sizeof buffer, file))
                text = buffer;
            std::fclose(file);
        }
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    static double firstNumber(const std::string& path) {
        const std::string line = firstLine(path);
        return line.empty() ? -1 : std::strtod(line.c_str(), nullptr);
    }
    // The program's children named after the measuring program (its name
    // cut to 15 characters), the ended ones kept till they are collected.
    void findChildren() {
        DIR* dir = opendir("/proc");
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const pid_t id = pid_t(std::atoi(entry->d_name));
            if (id <= 0 || m_children.count(id))
                continue;
            // "id (name) state parent ..."
            const std::string line = firstLine("/proc/" + std::string(entry->d_name) + "/stat");
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos || line.find("(rendivo-encoder") == std::string::npos)
                continue;
            if (pid_t(std::atoi(line.c_str() + close + 4)) == m_program)
                m_children.insert(id);
        }
        closedir(dir);
    }

    pid_t m_program;
    bool m_counting = false;
    std::chrono::steady_clock::time_point m_lastSample;
    std::chrono::steady_clock::time_point m_lastScan;
    std::set<pid_t> m_children;
    std::map<pid_t, std::string> m_names;
    std::map<pid_t, Use> m_threads;
    std::map<pid_t, Use> m_processes;
};
