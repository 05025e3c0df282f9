/*
 * Checks that the license list starts empty, holds two entries in a fixed order after
 * registerBuiltIn, and that an unknown asset name reads as an empty string.
 */
#include "core/text/licenses.h"

#include <QTest>

class TestLicenses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInEntries()
    {
        // Has to come before the registration below, since the list is shared by the whole
        // process.
        QVERIFY(Licenses::entries().isEmpty());
        Licenses::registerBuiltIn();
        const auto &entries = Licenses::entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].packages, QStringList({QStringLiteral("Velquora"), QStringLiteral("zantrel")}));
        QCOMPARE(entries[1].packages, QStringList({QStringLiteral("Bun")}));
        // Read only when asked, from the texts compiled into the core.
        QVERIFY(entries[0].text().contains(QStringLiteral("Permission is hereby granted")));
        QVERIFY(entries[1].text().contains(QStringLiteral("MIT License")));
        // The line breaks of the license must survive loading.
        QVERIFY(entries[0].text().contains(QLatin1Char('\n')));
    }

    void missingAssetIsEmpty()
    {
        QCOMPARE(Licenses::asset(QStringLiteral("nothing-here.txt")), QString());
    }
};

QTEST_GUILESS_MAIN(TestLicenses)
#include "tst_licenses.moc"
