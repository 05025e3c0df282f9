#include "engine/plugins/settings_preferences_store.h"

#include <QtTest>

class TestPreferencesStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_keepTheirKindAcrossReopen();
    void wrongKind_readsAsNone_data();
    void wrongKind_readsAsNone();
    void keysAndRemove();
    void keysWithSeparators_stayExact_data();
    void keysWithSeparators_stayExact();
    void unwritableFile_reportsFailure();
    void corruptFile_readsEmptyWithoutCrash();
};

void TestPreferencesStore::values_keepTheirKindAcrossReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    {
        SettingsPreferencesStore store(path);
        QVERIFY(store.setString(QStringLiteral("mode"), QStringLiteral("local")));
        QVERIFY(store.setString(QStringLiteral("empty"), QString()));
        QVERIFY(store.setString(QStringLiteral("numeric text"), QStringLiteral("7900")));
        QVERIFY(store.setFlag(QStringLiteral("lan"), true));
        QVERIFY(store.setInteger(QStringLiteral("port"), 7900));
        QVERIFY(store.setInteger(QStringLiteral("big"), qint64(1) << 50));
        QVERIFY(store.setNumber(QStringLiteral("leftW"), 280.5));
        QVERIFY(store.setString(QStringLiteral("lang"), QStringLiteral("中文")));
    }
    SettingsPreferencesStore reopened(path);
    QCOMPARE(reopened.string(QStringLiteral("mode")), std::optional<QString>(QStringLiteral("local")));
    QCOMPARE(reopened.string(QStringLiteral("empty")), std::optional<QString>(QString()));
    QCOMPARE(reopened.string(QStringLiteral("numeric text")), std::optional<QString>(QStringLiteral("7900")));
    QCOMPARE(reopened.flag(QStringLiteral("lan")), std::optional<bool>(true));
    QCOMPARE(reopened.integer(QStringLiteral("port")), std::optional<qint64>(7900));
    QCOMPARE(reopened.integer(QStringLiteral("big")), std::optional<qint64>(qint64(1) << 50));
    QCOMPARE(reopened.number(QStringLiteral("leftW")), std::optional<double>(280.5));
    QCOMPARE(reopened.number(QStringLiteral("port")), std::optional<double>(7900.0));
    QCOMPARE(reopened.string(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("中文")));
    QCOMPARE(reopened.lastError(), QString());
}

void TestPreferencesStore::wrongKind_readsAsNone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("text as flag") << "text" << "flag";
    QTest::newRow("text as integer") << "text" << "integer";
    QTest::newRow("numeric text as integer") << "numtext" << "integer";
    QTest::newRow("flag as text") << "flag" << "text";
    QTest::newRow("flag as integer") << "flag" << "integer";
    QTest::newRow("integer as flag") << "integer" << "flag";
    QTest::newRow("integer as text") << "integer" << "text";
    QTest::newRow("fraction as integer") << "number" << "integer";
    QTest::newRow("missing as text") << "missing" << "text";
    QTest::newRow("missing as number") << "missing" << "number";
}

void TestPreferencesStore::wrongKind_readsAsNone()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    {
        SettingsPreferencesStore store(path);
        const QString key = QStringLiteral("k");
        if (stored == QLatin1String("text"))
            store.setString(key, QStringLiteral("true"));
        else if (stored == QLatin1String("numtext"))
            store.setString(key, QStringLiteral("12"));
        else if (stored == QLatin1String("flag"))
            store.setFlag(key, true);
        else if (stored == QLatin1String("integer"))
            store.setInteger(key, 1);
        else if (stored == QLatin1String("number"))
            store.setNumber(key, 1.5);
    }
    SettingsPreferencesStore store(path);
    const QString key = QStringLiteral("k");
    bool present = true;
    if (read == QLatin1String("text"))
        present = store.string(key).has_value();
    else if (read == QLatin1String("flag"))
        present = store.flag(key).has_value();
    else if (read == QLatin1String("integer"))
        present = store.integer(key).has_value();
    else
        present = store.number(key).has_value();
    QVERIFY(!present);
}

void TestPreferencesStore::keysAndRemove()
{
    QTemporaryDir dir;
    SettingsPreferencesStore store(dir.filePath(QStringLiteral("prefs.json")));
    QVERIFY(store.keys().isEmpty());
    store.setFlag(QStringLiteral("tour_shown_home"), true);
    store.setFlag(QStringLiteral("tour_shown_tab_chat"), true);
    store.setString(QStringLiteral("draft:newTeam"), QStringLiteral("{}"));
    QStringList keys = store.keys();
    keys.sort();
    QCOMPARE(keys, QStringList({QStringLiteral("draft:newTeam"), QStringLiteral("tour_shown_home"),
                                QStringLiteral("tour_shown_tab_chat")}));
    QVERIFY(store.remove(QStringLiteral("tour_shown_home")));
    QVERIFY(!store.contains(QStringLiteral("tour_shown_home")));
    QVERIFY(store.remove(QStringLiteral("never there")));
    SettingsPreferencesStore reopened(store.filePath());
    QCOMPARE(reopened.keys().size(), 2);
    QVERIFY(!reopened.flag(QStringLiteral("tour_shown_home")).has_value());
    QVERIFY(!store.setString(QString(), QStringLiteral("x")));
    QVERIFY(!store.lastError().isEmpty());
}

void TestPreferencesStore::keysWithSeparators_stayExact_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("slash") << QStringLiteral("draft:/home/me/project");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("percent codes") << QStringLiteral("100%2F done %25");
    QTest::newRow("double slash") << QStringLiteral("x//y");
    QTest::newRow("leading slash") << QStringLiteral("/root");
}

void TestPreferencesStore::keysWithSeparators_stayExact()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    {
        SettingsPreferencesStore store(path);
        QVERIFY(store.setString(key, QStringLiteral("v")));
        QCOMPARE(store.keys(), QStringList{key});
    }
    SettingsPreferencesStore store(path);
    QCOMPARE(store.keys(), QStringList{key});
    QCOMPARE(store.string(key), std::optional<QString>(QStringLiteral("v")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(json.contains(key));
}

void TestPreferencesStore::unwritableFile_reportsFailure()
{
    // A folder where the file should be cannot be written, not even by root.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QVERIFY(QDir().mkpath(path));
    SettingsPreferencesStore store(path);
    QVERIFY(!store.setString(QStringLiteral("mode"), QStringLiteral("remote")));
    QVERIFY(!store.lastError().isEmpty());
    QVERIFY(!store.remove(QStringLiteral("mode")));
}

void TestPreferencesStore::corruptFile_readsEmptyWithoutCrash()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    SettingsPreferencesStore store(path);
    QVERIFY(store.keys().isEmpty());
    QVERIFY(!store.string(QStringLiteral("mode")).has_value());
    QVERIFY(!store.lastError().isEmpty());
}

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
