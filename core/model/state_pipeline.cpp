#include "core/model/state_pipeline.h"

#include "core/model/state_decoder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Frames at least this large (in characters) whose state is then replaced by one a quarter
// of their size or less leave tens of megabytes freed but kept by the allocator.
constexpr qsizetype trimFloor = qsizetype(4) << 20;
constexpr int trimDelayMs = 250;
// The input buffer is made ready for a first state this large while the connection opens (a
// large session's state is a few megabytes); a smaller first state lets it go again.
constexpr qsizetype expectedFirstFrame = qsizetype(4) << 20;

void giveBackFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Every push brings a frame of megabytes (the socket's text of it, then its bytes) that lives
// for a moment. Left to its defaults the allocator maps blocks that large apart and unmaps them
// when freed, so every push would pay for all its pages afresh (a fault per page, the slowest
// part of a push on some machines); kept in the heap they are reused by the next push. A block
// above the limit (a huge state's) is still mapped apart and goes back at once. The limit holds
// a large session's frame (a state of 4.5 MB is 9 MB as text); freed memory a heap keeps at its
// end stays below twice that, and a huge state gone is handed back (giveBackFreedHeap).
void keepFramesInTheHeap()
{
#if defined(__GLIBC__)
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        return true;
    }();
    Q_UNUSED(once);
#endif
}

} // namespace

struct StatePipeline::Worker {
    QMutex mutex;                  // guards everything below
    std::optional<QString> frame;  // the newest frame not yet taken
    quint64 frameGeneration = 0;
    bool scheduled = false;        // a drain is queued on the thread

    QMutex decoderMutex;           // the decoder is used by the thread and by decodeNow
    StateDecoder decoder;
    quint64 decoderGeneration = 0;
    // The generation whose first state was handed back (touched by the thread only).
    std::optional<quint64> deliveredGeneration;
};

namespace {

// A decoded state on its way back to the pipeline's own thread.
class DeliveryEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit DeliveryEvent(std::function<void()> deliver) : QEvent(kind()), deliver(std::move(deliver)) {}
    std::function<void()> deliver;
};

} // namespace

StatePipeline::StatePipeline(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<Worker>())
    , m_thread(new QThread)
    , m_threadContext(new QObject)
{
    m_trim.setSingleShot(true);
    m_trim.setInterval(trimDelayMs);
    connect(&m_trim, &QTimer::timeout, this, [this] {
        // Not while the thread decodes: its working memory would be counted as freed later.
        bool busy = false;
        {
            QMutexLocker lock(&m_worker->mutex);
            busy = m_worker->scheduled;
        }
        if (busy) {
            m_trim.start();
            return;
        }
        giveBackFreedHeap();
        m_largestFrame = m_lastFrame;
    });
    keepFramesInTheHeap();
    m_thread->setObjectName(QStringLiteral("state decoder"));
    m_threadContext->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(m_threadContext, [worker = m_worker.get()] {
        QMutexLocker lock(&worker->decoderMutex);
        worker->decoder.prepare(expectedFirstFrame);
    }, Qt::QueuedConnection);
}

StatePipeline::~StatePipeline()
{
    // The thread finishes the frame at hand and runs nothing more; what it posted back to
    // this object goes with it.
    m_generation.fetch_add(1);
    m_thread->quit();
    m_thread->wait();
    delete m_threadContext;
    delete m_thread;
}

void StatePipeline::post(const QString &frame)
{
    QMutexLocker lock(&m_worker->mutex);
    m_worker->frame = frame;
    m_worker->frameGeneration = m_generation.load();
    if (m_worker->scheduled)
        return;
    m_worker->scheduled = true;
    QMetaObject::invokeMethod(m_threadContext, [this] { drain(); }, Qt::QueuedConnection);
}

void StatePipeline::retire(std::shared_ptr<const DashboardState> state)
{
    if (!state)
        return;
    QMetaObject::invokeMethod(
        m_threadContext, [old = std::move(state)]() mutable { old.reset(); }, Qt::QueuedConnection);
}

void StatePipeline::waitUntilIdle()
{
    // The thread runs what was posted to it in order: a no-op posted now runs after all of it.
    QMetaObject::invokeMethod(m_threadContext, [] {}, Qt::BlockingQueuedConnection);
}

void StatePipeline::drain()
{
    for (;;) {
        QString frame;
        quint64 generation = 0;
        qsizetype frameSize = 0;
        {
            QMutexLocker lock(&m_worker->mutex);
            if (!m_worker->frame) {
                m_worker->scheduled = false;
                return;
            }
            frame = std::move(*m_worker->frame);
            m_worker->frame.reset();
            generation = m_worker->frameGeneration;
        }
        if (generation != m_generation.load())
            continue;
        std::shared_ptr<const DashboardState> state;
        {
            QMutexLocker lock(&m_worker->decoderMutex);
            if (generation != m_worker->decoderGeneration) {
                m_worker->decoder.reset();
                m_worker->decoderGeneration = generation;
            }
            frameSize = frame.size();
            state = m_worker->decoder.decodeMessageText(frame);
        }
        frame = QString();
        if (!state)
            continue;
        // The first state of a connection is what the window waits for: it goes ahead of
        // what else waits on the receiving thread (frames of the splash's animation, the fonts
        // loaded meanwhile). Later ones keep their place among the other events.
        const bool first = m_worker->deliveredGeneration != generation;
        m_worker->deliveredGeneration = generation;
        auto *delivery = new DeliveryEvent([this, state, generation, frameSize] {
            if (generation != m_generation.load())
                return;
            const QPointer<StatePipeline> alive(this);
            Q_EMIT decoded(state);
            if (alive)
                noteApplied(frameSize);
        });
        QCoreApplication::postEvent(this, delivery, first ? Qt::HighEventPriority : Qt::NormalEventPriority);
    }
}

bool StatePipeline::event(QEvent *event)
{
    if (event->type() == DeliveryEvent::kind()) {
        static_cast<DeliveryEvent *>(event)->deliver();
        return true;
    }
    return QObject::event(event);
}

std::shared_ptr<const DashboardState> StatePipeline::decodeNow(const QString &frame)
{
    QMutexLocker lock(&m_worker->decoderMutex);
    const quint64 generation = m_generation.load();
    if (generation != m_worker->decoderGeneration) {
        m_worker->decoder.reset();
        m_worker->decoderGeneration = generation;
    }
    return m_worker->decoder.decodeMessageText(frame);
}

void StatePipeline::noteApplied(qsizetype frameSize)
{
    m_lastFrame = frameSize;
    m_largestFrame = std::max(m_largestFrame, frameSize);
    if (m_largestFrame >= trimFloor && frameSize <= m_largestFrame / 4 && !m_trim.isActive())
        m_trim.start();
}

void StatePipeline::drop()
{
    m_generation.fetch_add(1);
}
