// Calls from worker threads reach the owner's thread in their order, and jobs reach a one-thread pool in
// theirs. Under ThreadSanitizer (make test-tsan) these also show that what crosses is seen to cross.
#include "mailbox.h"
#include "poolqueue.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <thread>
#include <vector>

using namespace klb;

class TestMailbox final : public QObject {
    Q_OBJECT

private slots:
    void callsArriveOnTheOwnersThreadInOrder_data();
    void callsArriveOnTheOwnersThreadInOrder();
    void callsToAGoneOwnerAreDropped();
    void poolJobsRunInOrder();
};

void TestMailbox::callsArriveOnTheOwnersThreadInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("calls");
    QTest::newRow("one thread, one call") << 1 << 1;
    QTest::newRow("one thread, many calls") << 1 << 5000;
    QTest::newRow("four threads") << 4 << 2000;
}

void TestMailbox::callsArriveOnTheOwnersThreadInOrder()
{
    QFETCH(int, threads);
    QFETCH(int, calls);
    QObject owner;
    auto* mailbox = new Mailbox(&owner);
    // Each thread's calls, as they arrived; written only on this thread.
    std::vector<std::vector<int>> arrived(static_cast<std::size_t>(threads));
    bool offThread = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) {
                // Something of this thread's travels with each call.
                auto payload = std::make_shared<std::vector<int>>(std::vector<int>{t, i});
                mailbox->post([&, payload] {
                    offThread |= QThread::currentThread() != owner.thread();
                    arrived[std::size_t((*payload)[0])].push_back((*payload)[1]);
                });
            }
        });
    const auto all = [&] {
        for (const std::vector<int>& got : arrived)
            if (int(got.size()) != calls)
                return false;
        return true;
    };
    // Delivered while the threads still run: joining them first would order everything for ThreadSanitizer.
    QTRY_VERIFY(all());
    for (std::thread& worker : workers)
        worker.join();
    QVERIFY(!offThread);
    for (const std::vector<int>& got : arrived)
        for (int i = 0; i < calls; ++i)
            QCOMPARE(got[std::size_t(i)], i);
}

void TestMailbox::callsToAGoneOwnerAreDropped()
{
    int ran = 0;
    {
        QObject owner;
        auto* mailbox = new Mailbox(&owner);
        std::thread([&] { mailbox->post([&] { ++ran; }); }).join();
        // The owner goes before its wake-up is delivered.
    }
    QCoreApplication::processEvents();
    QCOMPARE(ran, 0);
}

void TestMailbox::poolJobsRunInOrder()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::vector<int> order;
    {
        PoolQueue jobs(pool);
        for (int i = 0; i < 500; ++i)
            jobs.post([&order, i] { order.push_back(i); });
        pool.waitForDone();
    }
    QCOMPARE(int(order.size()), 500);
    for (int i = 0; i < 500; ++i)
        QCOMPARE(order[std::size_t(i)], i);
}

QTEST_GUILESS_MAIN(TestMailbox)
#include "tst_mailbox.moc"
