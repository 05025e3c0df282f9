#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class DashboardState;
class QThread;

// Decodes the dashboard socket's state pushes on a thread of its own, so that the UI thread
// only applies finished states. Decoded states are handed back in arrival order, on the thread
// that owns the pipeline; while a newer frame waits, an older one still waiting is skipped
// (each push carries the whole state). drop() discards every frame still on its way and makes
// the next state report every section changed: a replaced connection or another session.
class StatePipeline : public QObject
{
    Q_OBJECT

public:
    explicit StatePipeline(QObject *parent = nullptr);
    ~StatePipeline() override;

    // Queues one text frame of the socket.
    void post(const QString &frame);
    // Decodes one frame at once on the calling thread (tools and benchmarks).
    std::shared_ptr<const DashboardState> decodeNow(const QString &frame);
    void drop();
    // Lets go of a state that was replaced on the decoding thread: freeing a long history is
    // work in proportion to it, which the UI thread should not do on every push.
    void retire(std::shared_ptr<const DashboardState> state);
    // Returns once the decoding thread has done everything handed to it so far (tools and
    // benchmarks: what a push costs includes letting go of the state it replaced).
    void waitUntilIdle();

Q_SIGNALS:
    // A state decoded from a frame posted since the last drop().
    void decoded(const std::shared_ptr<const DashboardState> &state);

protected:
    bool event(QEvent *event) override;

private:
    struct Worker;

    void drain();
    void noteApplied(qsizetype frameSize);

    // The heap is handed back to the system a moment after frames fell far below the largest
    // one seen since (a huge state came and went): the allocator keeps freed memory otherwise.
    QTimer m_trim;
    qsizetype m_largestFrame = 0;
    qsizetype m_lastFrame = 0;

    std::unique_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    QObject *m_threadContext = nullptr;
    std::atomic<quint64> m_generation{0};
};
