/*
 * Checks that a SettingsPreferencesStore gives back values with the kind they were written as,
 * both to a second store on the same path and to a new process. The program has two roles: main
 * acts as the child when the first argument is --store-process, and runs the tests otherwise.
 * values_surviveRestart starts this executable three times on one file, hands the writes down as a
 * flat argument list and gets the readings back as JSON on standard output. The other tests stay
 * in one process. Each test run works in its own temporary folder, so none depends on files left
 * by another.
 */
#include "engine/plugins/settings_preferences_store.h"

#include <QtTest>

namespace {

// What a store opened on the file reads: every key with each getter that answers for it.
QJsonObject readings(const SettingsPreferencesStore &store)
{
    QJsonObject out;
    // A key that no getter answers for still gets an entry, an empty object, so a caller can tell
    // it from a key that is absent.
    for (const QString &key : store.keys()) {
        QJsonObject kinds;
        if (const auto v = store.string(key))
            kinds.insert(QStringLiteral("string"), *v);
        if (const auto v = store.flag(key))
            kinds.insert(QStringLiteral("flag"), *v);
        // JSON numbers are doubles, which hold integers exactly up to 2^53; the largest one stored
        // by these tests is 2^50.
        if (const auto v = store.integer(key))
            kinds.insert(QStringLiteral("integer"), double(*v));
        // An integer answers here as well: 7900 appears under both "integer" and "number", and the
        // expected readings count on that.
        if (const auto v = store.number(key))
            kinds.insert(QStringLiteral("number"), *v);
        out.insert(key, kinds);
    }
    return out;
}

// The child side of a restart: opens the file as a fresh start of the program does, prints what
// it reads, then makes the writes given as (operation, key, value) triples, and ends.
int storeProcess(const QString &path, const QStringList &ops)
{
    SettingsPreferencesStore store(path);
    // Printed before any write, so the parent sees what the previous process left behind. The
    // parent parses the whole standard output as one JSON document, so nothing else may be printed
    // there.
    QTextStream(stdout) << QJsonDocument(readings(store)).toJson(QJsonDocument::Compact) << Qt::endl;
    // Six strings give i = 0 and i = 3. One or two strings left over at the end do not make a
    // triple and are skipped.
    for (qsizetype i = 0; i + 2 < ops.size(); i += 3) {
        const QString &op = ops.at(i);
        const QString &key = ops.at(i + 1);
        const QString &value = ops.at(i + 2);
        // Stays false for an operation that matches no branch, so a misspelt one ends the process
        // with 2 just like a failed write.
        bool ok = false;
        if (op == QLatin1String("string"))
            ok = store.setString(key, value);
        else if (op == QLatin1String("flag"))
            ok = store.setFlag(key, value == QLatin1String("true"));
        else if (op == QLatin1String("integer"))
            ok = store.setInteger(key, value.toLongLong());
        else if (op == QLatin1String("number"))
            ok = store.setNumber(key, value.toDouble());
        else if (op == QLatin1String("remove"))
            ok = store.remove(key);
        // The first failure ends the run and the remaining triples are not made. The parent sees
        // the exit code and returns its "failed" object.
        if (!ok)
            return 2;
    }
    return 0;
}

// Runs storeProcess in a new process of this program: QSettings keeps what a process read and
// wrote, so only a new one reads the file again. Gives what it read on opening.
QJsonObject inNewProcess(const QString &path, const QStringList &ops)
{
    QProcess child;
    // The arguments go to the child as a list, without a shell, so keys with spaces, slashes or
    // braces need no quoting.
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--store-process"), path} + ops);
    // waitForFinished also gives false when the child could not be started or is still running
    // after 30 seconds; in the latter case the QProcess destructor kills it.
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("store process failed: %s", child.readAllStandardError().constData());
        // This object is not empty and holds none of the keys the tests look up, so the caller's
        // comparisons fail instead of taking a broken child for an empty file.
        return {{QStringLiteral("failed"), true}};
    }
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

} // namespace

// Qt Test runs a slot ending in _data first, to fill the table, and then the slot of the same name
// once for each row. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestPreferencesStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_keepTheirKindAcrossReopen();
    void values_surviveRestart_data();
    void values_surviveRestart();
    void wrongKind_readsAsNone_data();
    void wrongKind_readsAsNone();
    void keysAndRemove();
    void keysWithSeparators_stayExact_data();
    void keysWithSeparators_stayExact();
    void unwritableFile_reportsFailure();
    void corruptFile_readsEmptyWithoutCrash();
};

// Both stores live in this process, so this shows that kinds pass from one store object to the
// next; values_surviveRestart shows that they pass through the file.
void TestPreferencesStore::values_keepTheirKindAcrossReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    {
        // The inner block destroys this store before the second one opens the same path.
        SettingsPreferencesStore store(path);
        QVERIFY(store.setString(QStringLiteral("mode"), QStringLiteral("local")));
        // Must come back as a text that is present and empty, not as a missing key. A null QString
        // equals an empty one, so the comparison below accepts either.
        QVERIFY(store.setString(QStringLiteral("empty"), QString()));
        QVERIFY(store.setString(QStringLiteral("numeric text"), QStringLiteral("7900")));
        QVERIFY(store.setFlag(QStringLiteral("lan"), true));
        QVERIFY(store.setInteger(QStringLiteral("port"), 7900));
        // 2^50 does not fit in 32 bits, so this fails if the value is narrowed on the way.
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
    // Neither opening an intact file nor reading from it may leave an error behind.
    QCOMPARE(reopened.lastError(), QString());
}

void TestPreferencesStore::values_surviveRestart_data()
{
    QTest::addColumn<QStringList>("writes");   // by the first run
    QTest::addColumn<QStringList>("later");    // by the second, after it has read the file
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonObject>("read");     // what the second run reads of key
    QTest::addColumn<QJsonObject>("readLater"); // what a third run reads of it
    // Written by the second run in each row. It touches an unrelated key, so the third run shows
    // whether saving one key kept the others.
    const QStringList other{QStringLiteral("string"), QStringLiteral("theme"), QStringLiteral("dark")};
    // Expects the same reading in the second and third runs, because the later write leaves the
    // key alone. A row where the key changes between them, such as the removal, has to be added by
    // hand.
    const auto row = [&other](const char *name, const QString &kind, const QString &key, const QString &value,
                              const QJsonObject &read) {
        QTest::newRow(name) << QStringList{kind, key, value} << other << key << read << read;
    };
    row("text", QStringLiteral("string"), QStringLiteral("mode"), QStringLiteral("local"),
        {{QStringLiteral("string"), QStringLiteral("local")}});
    row("empty text", QStringLiteral("string"), QStringLiteral("token"), QString(), {{QStringLiteral("string"), QString()}});
    row("numeric text stays text", QStringLiteral("string"), QStringLiteral("lanIp"), QStringLiteral("7900"),
        {{QStringLiteral("string"), QStringLiteral("7900")}});
    row("other script", QStringLiteral("string"), QStringLiteral("lang"), QStringLiteral("中文"),
        {{QStringLiteral("string"), QStringLiteral("中文")}});
    row("flag on", QStringLiteral("flag"), QStringLiteral("lan"), QStringLiteral("true"), {{QStringLiteral("flag"), true}});
    row("flag off", QStringLiteral("flag"), QStringLiteral("setup_done_v1"), QStringLiteral("false"),
        {{QStringLiteral("flag"), false}});
    row("port", QStringLiteral("integer"), QStringLiteral("port"), QStringLiteral("7900"),
        {{QStringLiteral("integer"), 7900}, {QStringLiteral("number"), 7900}});
    row("large integer", QStringLiteral("integer"), QStringLiteral("big"), QString::number(qint64(1) << 50),
        {{QStringLiteral("integer"), double(qint64(1) << 50)}, {QStringLiteral("number"), double(qint64(1) << 50)}});
    row("negative integer", QStringLiteral("integer"), QStringLiteral("offset"), QStringLiteral("-3"),
        {{QStringLiteral("integer"), -3}, {QStringLiteral("number"), -3}});
    // Expected under "number" alone: 280.5 has a fraction, so the integer getter must give nothing
    // rather than 280.
    row("fraction", QStringLiteral("number"), QStringLiteral("leftW"), QStringLiteral("280.5"),
        {{QStringLiteral("number"), 280.5}});
    // QSettings takes a slash in a key as a group separator; the key must still come back whole.
    row("key with a slash", QStringLiteral("string"), QStringLiteral("draft:/home/me/p"), QStringLiteral("{}"),
        {{QStringLiteral("string"), QStringLiteral("{}")}});
    // The removal carries an empty third string because storeProcess reads in threes; without it
    // the triple for "theme" would be read one place off. The second run still reads "x", since it
    // prints before it removes.
    QTest::newRow("removal") << QStringList{QStringLiteral("string"), QStringLiteral("gone"), QStringLiteral("x")}
                             << QStringList{QStringLiteral("remove"), QStringLiteral("gone"), QString()} + other
                             << QStringLiteral("gone") << QJsonObject{{QStringLiteral("string"), QStringLiteral("x")}}
                             << QJsonObject();
}

// Each kind of value as the next start of the program reads it from the file, and still there
// after that start has written something else (a reader that dropped a kind would erase it then).
void TestPreferencesStore::values_surviveRestart()
{
    QFETCH(QStringList, writes);
    QFETCH(QStringList, later);
    QFETCH(QString, key);
    QFETCH(QJsonObject, read);
    QFETCH(QJsonObject, readLater);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    // Goes before the row's own writes, so rows with another key also check that a neighbour
    // survives. The "text" row writes the same key and value twice, which changes nothing.
    const QStringList mode{QStringLiteral("string"), QStringLiteral("mode"), QStringLiteral("local")};
    // There is no file yet, and the child prints before it writes, so the first run must read
    // nothing.
    QCOMPARE(inNewProcess(path, mode + writes), QJsonObject());
    const QJsonObject second = inNewProcess(path, later);
    QCOMPARE(second.value(key).toObject(), read);
    QCOMPARE(second.value(QStringLiteral("mode")).toObject().value(QStringLiteral("string")), QJsonValue(QStringLiteral("local")));
    const QJsonObject third = inNewProcess(path, {});
    // Separates a removed key from one that is still listed but that no getter answers for;
    // toObject gives an empty object for both, so the next check could not tell them apart.
    QCOMPARE(third.contains(key), !readLater.isEmpty());
    QCOMPARE(third.value(key).toObject(), readLater);
    QCOMPARE(third.value(QStringLiteral("theme")).toObject().value(QStringLiteral("string")), QJsonValue(QStringLiteral("dark")));
}

// No row reads an integer as a number, because that is an allowed reading and not a wrong kind.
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
        // The values are ones a lenient conversion would accept: the text "true" as a flag, the
        // text "12" as an integer, 1 as a flag. "missing" matches no branch, so nothing is written
        // for it.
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
    // Sorted so that the test does not depend on the order in which keys() lists them.
    keys.sort();
    QCOMPARE(keys, QStringList({QStringLiteral("draft:newTeam"), QStringLiteral("tour_shown_home"),
                                QStringLiteral("tour_shown_tab_chat")}));
    QVERIFY(store.remove(QStringLiteral("tour_shown_home")));
    QVERIFY(!store.contains(QStringLiteral("tour_shown_home")));
    // Removing a key that is not there counts as success.
    QVERIFY(store.remove(QStringLiteral("never there")));
    // Opened while the first store is still alive, so the removal must already be visible to
    // others. Three keys were set and one removed, which leaves two.
    SettingsPreferencesStore reopened(store.filePath());
    QCOMPARE(reopened.keys().size(), 2);
    QVERIFY(!reopened.flag(QStringLiteral("tour_shown_home")).has_value());
    // An empty key is refused and the reason is kept in lastError.
    QVERIFY(!store.setString(QString(), QStringLiteral("x")));
    QVERIFY(!store.lastError().isEmpty());
}

void TestPreferencesStore::keysWithSeparators_stayExact_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("slash") << QStringLiteral("draft:/home/me/project");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    // These already look like escapes and must not be decoded: "100%2F" may not come back as
    // "100/".
    QTest::newRow("percent codes") << QStringLiteral("100%2F done %25");
    // Tidying the key like a path would turn "x//y" into "x/y", and "/root" in the next row into
    // "root".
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
    // Reads the file without the store, so an escaped or nested form of the key would show. It
    // must be a top-level member under its exact name.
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
    // The same call on a writable file succeeds for a key that is not there, as keysAndRemove
    // shows; here it must report failure.
    QVERIFY(!store.remove(QStringLiteral("mode")));
}

void TestPreferencesStore::corruptFile_readsEmptyWithoutCrash()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    // Closing flushes the text, so the store finds the broken content on disk and not an empty
    // file.
    file.close();
    SettingsPreferencesStore store(path);
    QVERIFY(store.keys().isEmpty());
    QVERIFY(!store.string(QStringLiteral("mode")).has_value());
    // Broken content reads as no keys, so lastError is what tells it from a file that has not been
    // written yet.
    QVERIFY(!store.lastError().isEmpty());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Tested before qExec, which would reject --store-process as an unknown option. The path is
    // argument 2 and the triples start at 3; with exactly three arguments mid(3) is empty and the
    // child only reads.
    if (args.size() >= 3 && args.at(1) == QLatin1String("--store-process"))
        return storeProcess(args.at(2), args.mid(3));
    TestPreferencesStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_preferences_store.moc"
