/*
 * Starts a program with its stdout on a pipe and collects its lines on a second thread, while the
 * driver waits for them, signals the program or waits for its end. The reader appends to m_lines
 * under m_mutex and wakes waitFor through m_arrived. m_pid and m_reaped are outside that lock and
 * are left to the driver's side. If the pipe or the fork fails, m_pid is -1 and no reader runs.
 */
#include "subject.h"

#include "benchclock.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klb {

Subject::Subject(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    // Everything the child needs is ready before the fork: after it, only exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const std::string& e : env)
        vars.push_back(const_cast<char*>(e.c_str()));
    vars.push_back(nullptr);
    int out[2];
    // Both ends close on exec, but the copies made by dup2 do not, so the program keeps just its
    // stdout and stderr.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();

    m_spawnedAt = monotonicNs();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers a parent that dies after prctl; this test covers one that died
        // between the fork and prctl.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execve(args[0], args.data(), vars.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(devNull);
    if (m_pid < 0) {
        ::close(out[0]);
        return;
    }
    m_reader = std::thread([this, fd = out[0]] { read(fd); });
}

Subject::~Subject()
{
    // The kill comes before the join, because the reader returns at end of file, which needs the
    // program's write end closed.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable())
        m_reader.join();
}

void Subject::read(int fd)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Lines that arrive in one read share this stamp. If a read brings ab, a newline and cd,
        // ab is stored and cd stays in pending until its newline comes.
        const std::int64_t at = monotonicNs();
        pending.append(buffer, std::size_t(got));
        std::size_t end;
        std::lock_guard lock(m_mutex);
        while ((end = pending.find('\n')) != std::string::npos) {
            m_lines.push_back({at, pending.substr(0, end)});
            pending.erase(0, end + 1);
        }
        m_arrived.notify_all();
    }
    ::close(fd);
}

std::vector<Subject::Line> Subject::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::optional<Subject::Line> Subject::waitFor(const std::function<bool(const std::string&)>& match, int timeoutMs,
                                              std::size_t from)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // match runs with the mutex held, so it must not call lines(). from keeps its place
        // between wake-ups, so no line is tested twice.
        for (; from < m_lines.size(); ++from)
            if (match(m_lines[from].text))
                return m_lines[from];
        // A line that came in just as the time ran out is still tested: giving up takes both the
        // timeout and nothing unread.
        if (m_arrived.wait_until(lock, deadline) == std::cv_status::timeout && from >= m_lines.size())
            return std::nullopt;
    }
}

pid_t Subject::child(int timeoutMs) const
{
    const std::string path = "/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/children";
    for (int waited = 0; waited <= timeoutMs; waited += 2) {
        std::ifstream children(path);
        pid_t pid = 0;
        if (children >> pid && pid > 0)
            return pid;
        sleepMs(2);
    }
    return -1;
}

void Subject::signal(int number) const
{
    // Once the process is reaped, the system may give its pid to another one, so nothing is sent
    // after that.
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, number);
}

bool Subject::waitExit(int timeoutMs)
{
    // A program that never started counts as ended.
    if (m_pid <= 0 || m_reaped)
        return true;
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_reaped = true;
            return true;
        }
        sleepMs(5);
    }
    return false;
}

} // namespace klb
