#include <QProcess>
#include <QtTest>

// The real program, started as a person would start it: once, then a second time.
class TestHostProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondLaunch_handsOverAndEnds();
};

void TestHostProgram::secondLaunch_handsOverAndEnds()
{
    const QString program = qEnvironmentVariable("VELQUORA_PROGRAM");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The start-up probe writes a line once the window's first frame (after the application
    // library has been loaded and started) is painted.
    const QString probe = home.filePath(QStringLiteral("probe.txt"));
    env.insert(QStringLiteral("VELQUORA_LAUNCH_PROBE"), probe);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    const QString socket = QDir(runtime).filePath(QStringLiteral("velquora.instance"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
    // The window is up with the application library loaded; the PDF library and the web engine
    // are not: their modules wait until a file of theirs is previewed.
    const auto probed = [&probe] {
        QFile f(probe);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("first_painted");
    };
    QTRY_VERIFY_WITH_TIMEOUT(probed(), 20000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libvelquora-app"));
    for (const char *deferred : {"libQt6Pdf", "libvelquora-pdf", "libQt6WebEngine", "libvelquora-web"})
        QVERIFY2(!mapped.contains(deferred), deferred);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program, {});
    QVERIFY(second.waitForStarted());
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    // The web engine is loaded with the library, after the application object: the program
    // asks for shared GL contexts beforehand, so the engine has nothing to warn about.
    const QByteArray errors = first.readAllStandardError();
    QVERIFY2(!errors.contains("initialized from a plugin"), errors.constData());
}

QTEST_GUILESS_MAIN(TestHostProgram)
#include "tst_host_program.moc"
