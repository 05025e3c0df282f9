// The decoder's input buffer: what it keeps as it grows, and that a buffer let go, or made
// ready ahead of time, holds exactly the memory it says.
#include "core/model/input_buffer.h"

#include <QtTest>

#include <cstring>

class TestInputBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void growingKeepsTheBytesWritten()
    {
        InputBuffer buffer;
        buffer.resize(100);
        QVERIFY(buffer.data());
        std::memset(buffer.data(), 'a', 100);
        // Within its pages: the same memory; past them: a new mapping with the bytes copied.
        const char *before = buffer.data();
        buffer.resize(200);
        QCOMPARE(buffer.data(), before);
        buffer.resize(size_t(3) << 20);
        QCOMPARE(buffer.size(), size_t(3) << 20);
        QVERIFY(buffer.capacity() >= buffer.size());
        QCOMPARE(QByteArray(buffer.data(), 100), QByteArray(100, 'a'));
        buffer.data()[buffer.size() - 1] = 'z';

        // Shrunk to nothing and grown again, the bytes need not be kept and are not copied.
        buffer.resize(0);
        buffer.resize(size_t(8) << 20);
        QCOMPARE(buffer.size(), size_t(8) << 20);
        buffer.data()[buffer.size() - 1] = 'z';
    }

    void releasedAndReadyBuffers()
    {
        InputBuffer buffer;
        buffer.resizeReady(size_t(1) << 20);
        QCOMPARE(buffer.size(), size_t(1) << 20);
        QVERIFY(buffer.capacity() >= buffer.size());
        // Newly mapped memory reads as zero.
        QCOMPARE(QByteArray(buffer.data(), 4096), QByteArray(4096, '\0'));
        buffer.release();
        QCOMPARE(buffer.data(), nullptr);
        QCOMPARE(buffer.size(), size_t(0));
        QCOMPARE(buffer.capacity(), size_t(0));
        buffer.release();
        buffer.resize(10);
        QCOMPARE(buffer.size(), size_t(10));
    }
};

QTEST_GUILESS_MAIN(TestInputBuffer)
#include "tst_input_buffer.moc"
