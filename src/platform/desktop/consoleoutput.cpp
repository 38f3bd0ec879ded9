#include "consoleoutput.h"

#include "console.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace klb {

namespace {

using namespace std::chrono_literals;

struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<QByteArray> lines;
    long long bytes = 0;
    long long dropped = 0;
    bool writing = false;
};

// Never destroyed: the writer may still be blocked in write() when the process exits.
Queue& queue()
{
    static auto* q = new Queue;
    return *q;
}

// All of bytes to standard output, or as much as a reader takes before it goes away.
void writeOut(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
        left -= std::size_t(n);
    }
}

[[noreturn]] void writeLines()
{
    Queue& q = queue();
    for (;;) {
        std::unique_lock lock(q.mutex);
        q.wake.wait(lock, [&q] { return !q.lines.empty(); });
        QByteArray out;
        while (!q.lines.empty()) {
            out += q.lines.front();
            q.lines.pop_front();
        }
        if (q.dropped > 0) {
            out += QByteArray("console: ") + QByteArray::number(q.dropped) +
                   " lines dropped: standard output was not read\n";
            q.dropped = 0;
        }
        q.bytes = 0;
        q.writing = true;
        lock.unlock();
        writeOut(out);
        lock.lock();
        q.writing = false;
        if (q.lines.empty())
            q.drained.notify_all();
    }
}

void enqueue(const QString& text)
{
    QByteArray line = text.toUtf8();
    line += '\n';
    Queue& q = queue();
    {
        const std::lock_guard lock(q.mutex);
        if (q.bytes + line.size() > ConsoleOutput::maxQueuedBytes) {
            ++q.dropped;
            return;
        }
        q.bytes += line.size();
        q.lines.push_back(std::move(line));
    }
    q.wake.notify_one();
}

} // namespace

void ConsoleOutput::install()
{
    // A write to a pipe whose reader went away fails with EPIPE instead of ending the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    (void)queue();
    std::thread(writeLines).detach();
    Console::setSink(enqueue);
    // What was said before an orderly exit goes out, if the reader takes it in time.
    std::atexit([] { (void)drain(500ms); });
}

bool ConsoleOutput::drain(std::chrono::milliseconds bound)
{
    Queue& q = queue();
    std::unique_lock lock(q.mutex);
    return q.drained.wait_for(lock, bound, [&q] { return q.lines.empty() && !q.writing; });
}

} // namespace klb
