#pragma once

// Texts an agent may write that once stalled the window for seconds to hours. Every view that
// parses or lays out agent text runs this table: each row must finish within the suite's
// normal limits, show `readable` (which stands in the row's first part), and stay bounded.

#include <QString>
#include <QTest>

namespace hostile {

inline QString fiveMegabyteLog()
{
    QString log;
    log.reserve(5 * 1024 * 1024 + 100);
    while (log.size() < 5 * 1024 * 1024)
        log += QStringLiteral("12:00:01 worker **ok** step `run` finished, next one queued and waiting\n");
    return log;
}

inline void addRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readable");
    QTest::newRow("5 MB message") << fiveMegabyteLog() << QStringLiteral("next one queued");
    QTest::newRow("320,000 unbroken characters") << QStringLiteral("blob ") + QString(320000, QLatin1Char('x'))
                                                 << QStringLiteral("blob");
    QTest::newRow("12,000 quote levels")
        << QStringLiteral("> deep start\n") + QString(12000, QLatin1Char('>')) + QStringLiteral(" deep end")
        << QStringLiteral("deep start");
    QTest::newRow("100,000 asterisks") << QStringLiteral("stars ") + QString(100000, QLatin1Char('*'))
                                       << QStringLiteral("stars");
    QTest::newRow("60,000 emphasis spans") << QStringLiteral("runs ") + QStringLiteral("*a").repeated(60000)
                                           << QStringLiteral("runs");
    QTest::newRow("nested brackets") << QStringLiteral("nest ") + QString(100000, QLatin1Char('['))
                                            + QString(100000, QLatin1Char(']'))
                                     << QStringLiteral("nest");
    QTest::newRow("base64 blob") << QStringLiteral("data: ") + QStringLiteral("QUJDRGVmZ2g0NTY3+/==").repeated(20000)
                                 << QStringLiteral("data:");
    QTest::newRow("3,500 list levels") << QStringLiteral("- ").repeated(3500) + QStringLiteral("leaf\n\n")
                                              + QStringLiteral("tail ").repeated(4000)
                                       << QStringLiteral("leaf");
    QTest::newRow("long code block") << QStringLiteral("```\nlet x = 1;\n") + QStringLiteral("let y = 2;\n").repeated(50000)
                                            + QStringLiteral("```")
                                     << QStringLiteral("let x = 1;");
    QTest::newRow("20,000 table rows") << QStringLiteral("|name|value|\n|-|-|\n") + QStringLiteral("|x|y|\n").repeated(20000)
                                       << QStringLiteral("value");
    QTest::newRow("30,000 links") << QStringLiteral("[site](https://example.org) ").repeated(30000)
                                  << QStringLiteral("site");
}

// The same rows for diffs, and one diff of 100,000 lines.
inline void addDiffRows()
{
    addRows();
    QTest::newRow("100,000 lines") << QStringLiteral("row of a long file\n").repeated(100000) << QStringLiteral("long file");
}

} // namespace hostile
