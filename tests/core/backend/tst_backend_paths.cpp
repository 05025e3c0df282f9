// Where the supervisor finds the backend folder, bun and the login PATH, on temp folders of
// fake programs.
#include "core/backend/local_backend.h"
#include "core/backend/login_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {
// Creates the missing parent folders too, so a table row can name a deep path without listing its
// folders. An existing file is overwritten.
void makeFile(const QString &path, const QByteArray &content = "#!/bin/sh\n", bool executable = true)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Closing writes out what is still buffered and ends the write access; a program that is still
    // open for writing may be refused when it is started.
    file.close();
    // The permissions are set in full rather than left to the umask, so whether a file counts as
    // executable depends on the argument alone.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (executable)
        perms |= QFile::ExeOwner | QFile::ExeUser;
    QVERIFY(file.setPermissions(perms));
}

// The table rows are built before a temporary folder exists, so they name it by a mark that is
// filled in here. An empty text stays empty, which lets a row expect "nothing found".
QString expand(QString text, const QString &root)
{
    return text.replace(QStringLiteral("{tmp}"), root);
}

// Signal 0 is not delivered; kill() only reports whether the process could be signalled. The check
// for a positive id matters because 0 and negative ids address whole process groups. A process
// that has ended but was not reaped still counts as alive.
bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}
} // namespace

class TestBackendPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findBun_data()
    {
        // Files are created under {tmp}; "name!" makes a file that is not executable and
        // "name/" a folder. The executable's folder is {tmp}/app.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("userProfile");
        QTest::addColumn<QString>("expected");
        // The installed tree is found relative to the executable: from {tmp}/app it is
        // ../share/velquora. The row has a bun in two later places as well, so it proves the order
        // and not just the find.
        QTest::newRow("installed tree first")
            << QStringList{"share/velquora/bun", "app/bun", "p1/bun"} << "{tmp}/p1" << "" << ""
            << "{tmp}/share/velquora/bun";
        QTest::newRow("beside the executable before PATH")
            << QStringList{"app/bun", "p1/bun"} << "{tmp}/p1" << "" << "" << "{tmp}/app/bun";
        QTest::newRow("PATH order")
            << QStringList{"p2/bun", "p3/bun"} << "{tmp}/p1:{tmp}/p2:{tmp}/p3" << "" << "" << "{tmp}/p2/bun";
        // The entries are an empty one, "rel", "./rel" and ".", then an absolute folder. The test
        // runs inside {tmp}, where bun and rel/bun do exist, so a search that followed relative
        // entries would return one of those and not p2/bun.
        QTest::newRow("empty and relative entries are ignored")
            << QStringList{"bun", "rel/bun", "p2/bun"} << ":rel:./rel:.:{tmp}/p2" << "" << "" << "{tmp}/p2/bun";
        QTest::newRow("a file that is not executable is skipped")
            << QStringList{"p1/bun!", "p2/bun"} << "{tmp}/p1:{tmp}/p2" << "" << "" << "{tmp}/p2/bun";
        QTest::newRow("a folder named bun is skipped")
            << QStringList{"p1/bun/", "p2/bun"} << "{tmp}/p1:{tmp}/p2" << "" << "" << "{tmp}/p2/bun";
        QTest::newRow("PATH before the home folders")
            << QStringList{"home/.bun/bin/bun", "p1/bun"} << "{tmp}/p1" << "{tmp}/home" << "" << "{tmp}/p1/bun";
        QTest::newRow("bun's own install folder")
            << QStringList{"home/.bun/bin/bun", "home/.local/share/zantrel/bin/bun"} << "{tmp}/none"
            << "{tmp}/home" << "" << "{tmp}/home/.bun/bin/bun";
        QTest::newRow("the app's install folder")
            << QStringList{"home/.local/share/zantrel/bin/bun"} << "" << "{tmp}/home" << ""
            << "{tmp}/home/.local/share/zantrel/bin/bun";
        QTest::newRow("USERPROFILE when HOME is not set")
            << QStringList{"profile/.bun/bin/bun"} << "" << "" << "{tmp}/profile" << "{tmp}/profile/.bun/bin/bun";
        // {tmp}/home/.bun/bin/bun exists and would be reached from the current folder, so an empty
        // result shows that the relative path was refused.
        QTest::newRow("a relative HOME is not searched")
            << QStringList{"home/.bun/bin/bun"} << "" << "home" << "" << "";
        QTest::newRow("nothing found") << QStringList{"p1/node"} << "{tmp}/p1" << "{tmp}/home" << "" << "";
    }
    void findBun()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, userProfile);
        QFETCH(QString, expected);
        // The two system folders lie outside the temporary tree, and a bun there would turn
        // "nothing found" into a find. Rows that expect a result still run.
        if (expected.isEmpty() && (QFileInfo::exists("/opt/homebrew/bin/bun") || QFileInfo::exists("/usr/local/bin/bun")))
            QSKIP("a system-wide bun is installed");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString root = tmp.path();
        for (QString file : files) {
            // A trailing slash makes a folder; a trailing "!" is cut off with chopped(1) and makes
            // a file without the executable bit, so "p1/bun!" creates p1/bun.
            if (file.endsWith('/'))
                QVERIFY(QDir().mkpath(root + '/' + file));
            else if (file.endsWith('!'))
                makeFile(root + '/' + file.chopped(1), "#!/bin/sh\n", false);
            else
                makeFile(root + '/' + file);
        }
        QDir().mkpath(root + "/app");
        QProcessEnvironment env;
        // An empty column leaves the variable out altogether, which is what the USERPROFILE row
        // needs: HOME must be not set, rather than set to nothing.
        if (!home.isEmpty())
            env.insert("HOME", expand(home, root));
        if (!userProfile.isEmpty())
            env.insert("USERPROFILE", expand(userProfile, root));
        // Relative entries would be found from here if they were searched.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(root);
        const QString found = LocalBackendImpl::findBun(expand(path, root), root + "/app", env);
        // The old folder is restored before the comparison, because a failing QCOMPARE returns at
        // once and would leave later tests in a folder that is deleted with tmp.
        QDir::setCurrent(cwd);
        QCOMPARE(found, expand(expected, root));
    }

    void findBackend_data()
    {
        QTest::addColumn<QStringList>("backends"); // folders that get dashboard/server.ts
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen folder") << QStringList{"mine", "a/bin/backend"} << "{tmp}/mine" << "{tmp}/a/bin"
                                       << "{tmp}/mine";
        // A chosen folder is final. {tmp}/a lacks dashboard/server.ts, so the result is empty
        // although a usable backend lies beside the executable.
        QTest::newRow("chosen folder without the script is not searched past")
            << QStringList{"a/bin/backend"} << "{tmp}/a" << "{tmp}/a/bin" << "";
        QTest::newRow("installed tree first")
            << QStringList{"a/share/velquora/backend", "a/bin/backend"} << "" << "{tmp}/a/bin"
            << "{tmp}/a/share/velquora/backend";
        QTest::newRow("beside the executable") << QStringList{"a/bin/backend", "a/backend"} << "" << "{tmp}/a/bin"
                                               << "{tmp}/a/bin/backend";
        QTest::newRow("beside an ancestor") << QStringList{"w/backend"} << "" << "{tmp}/w/b/c/d/bin"
                                            << "{tmp}/w/backend";
        // Counting up from the folder 11, the first ancestor is 10, the tenth is 1 and the
        // eleventh is {tmp} itself, where the backend lies. The next row starts one folder deeper,
        // which makes {tmp} the twelfth.
        QTest::newRow("eleventh ancestor still searched")
            << QStringList{"backend"} << "" << "{tmp}/1/2/3/4/5/6/7/8/9/10/11" << "{tmp}/backend";
        QTest::newRow("twelfth ancestor is too far")
            << QStringList{"backend"} << "" << "{tmp}/1/2/3/4/5/6/7/8/9/10/11/12" << "";
        QTest::newRow("a backend folder without the script") << QStringList{} << "" << "{tmp}/a/bin" << "";
    }
    void findBackend()
    {
        QFETCH(QStringList, backends);
        QFETCH(QString, chosen);
        QFETCH(QString, exeDir);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString root = tmp.path();
        for (const QString &dir : backends)
            makeFile(root + '/' + dir + "/dashboard/server.ts", "// test\n", false);
        // Made for all rows, so the search from {tmp}/a/bin meets a backend folder even where no
        // script was written. The last row depends on it: a folder alone must not be accepted.
        QDir().mkpath(root + "/a/bin/backend/dashboard"); // a folder without the script
        QDir().mkpath(expand(exeDir, root));
        QCOMPARE(LocalBackendImpl::findBackend(expand(chosen, root), expand(exeDir, root)), expand(expected, root));
    }

    void extractLoginPath_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "__PATH__/a:/b__END__" << "/a:/b";
        QTest::newRow("extra text before and after")
            << "Welcome!\nlast login\n__PATH__/usr/bin:/x__END__bye\n" << "/usr/bin:/x";
        // The text between the markers is returned as it stands, line ends included, so the match
        // has to reach across lines.
        QTest::newRow("line ends inside") << "__PATH__/a\n/b__END__" << "/a\n/b";
        // The match runs to the last end marker, so an earlier one becomes part of the result.
        QTest::newRow("greedy up to the last end marker") << "__PATH__/a__END__x__END__" << "/a__END__x";
        QTest::newRow("no markers") << "/usr/bin" << "";
        QTest::newRow("no end marker") << "__PATH__/a" << "";
        // Gives the same empty result as missing markers, so a caller can treat both as "no PATH"
        // and use the fallback, as the probe test below shows.
        QTest::newRow("empty between the markers") << "__PATH____END__" << "";
    }
    void extractLoginPath()
    {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        // The leading :: is needed because the test method of the same name hides the global
        // function inside this class. The same goes for the other functions called this way.
        QCOMPARE(::extractLoginPath(output), expected);
    }

    void fallbackLoginPath_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home and path") << "/h" << "/p:/q"
                                       << "/h/.bun/bin:/h/.local/bin:/h/.npm-global/bin:/opt/homebrew/bin:/usr/local/bin:/p:/q";
        // A null QString stands for a variable that is not set. Without PATH the list ends in
        // /usr/bin:/bin, so the basic system programs can still be found.
        QTest::newRow("no PATH") << "/h" << QString()
                                 << "/h/.bun/bin:/h/.local/bin:/h/.npm-global/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
        // Without HOME the home part is empty, so the first three entries begin at the root, as in
        // "/.bun/bin".
        QTest::newRow("no HOME") << QString() << "/p"
                                 << "/.bun/bin:/.local/bin:/.npm-global/bin:/opt/homebrew/bin:/usr/local/bin:/p";
    }
    void fallbackLoginPath()
    {
        QFETCH(QString, home);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        // Tests for null and not for empty, so that a row could also pass a variable that is set
        // but empty.
        if (!home.isNull())
            env.insert("HOME", home);
        if (!path.isNull())
            env.insert("PATH", path);
        QCOMPARE(::fallbackLoginPath(env), expected);
    }

    void loginShellProgram_data()
    {
        QTest::addColumn<QString>("shell"); // {fake} is an executable script, {plain} a non-executable file
        QTest::addColumn<bool>("expectFake");
        QTest::newRow("SHELL names a program") << "{fake}" << true;
        QTest::newRow("SHELL not set") << QString() << false;
        QTest::newRow("SHELL names a missing file") << "{tmp}/missing" << false;
        QTest::newRow("SHELL names a file that is not a program") << "{plain}" << false;
    }
    void loginShellProgram()
    {
        QFETCH(QString, shell);
        QFETCH(bool, expectFake);
        QTemporaryDir tmp;
        const QString fake = tmp.path() + "/fakesh";
        const QString plain = tmp.path() + "/plain";
        makeFile(fake);
        makeFile(plain, "x", false);
        QProcessEnvironment env;
        // {plain} and {tmp}/missing cover the two ways SHELL can be unusable: a file without the
        // executable bit and no file at all.
        if (!shell.isNull())
            env.insert("SHELL", shell.replace("{fake}", fake).replace("{plain}", plain).replace("{tmp}", tmp.path()));
        const QString program = ::loginShellProgram(env);
        if (expectFake) {
            QCOMPARE(program, fake);
            return;
        }
        // Then /bin/zsh, the account's shell, /bin/sh: the first that is a program.
        QString expected = QStringLiteral("/bin/sh");
        // The expected shell depends on the machine, so it is worked out here in the same order.
        // getpwuid() returns null for a user without an account entry, hence the check before
        // pw_shell; the record belongs to the C library and is not freed.
        passwd *account = getpwuid(getuid());
        if (QFileInfo("/bin/zsh").isExecutable())
            expected = "/bin/zsh";
        else if (account && account->pw_shell && QFileInfo(QString::fromLocal8Bit(account->pw_shell)).isExecutable())
            expected = QString::fromLocal8Bit(account->pw_shell);
        QCOMPARE(program, expected);
        QVERIFY(QFileInfo(program).isExecutable());
    }

    void loginPathProbe_data()
    {
        // The fake shell gets the probe's two arguments; {pidfile} records its process id.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expected"); // {fallback}: the fallback PATH
        // The script insists on -ilc as its first argument and then runs the probe's own command
        // under a known PATH. The probe's real command is tested this way; with any other argument
        // the script exits with 3 and the expected PATH never appears.
        QTest::newRow("runs the command it is given")
            << QByteArray("#!/bin/sh\n[ \"$1\" = -ilc ] || exit 3\nPATH=/x/bin:/y/bin\nexec /bin/sh -c \"$2\"\n")
            << "/x/bin:/y/bin";
        // This script ignores the command and prints the markers itself between a greeting and a
        // trailer, so only the text between them may be returned.
        QTest::newRow("chatty start-up files")
            << QByteArray("#!/bin/sh\necho 'Good morning'\nprintf '__PATH__/opt/a:/opt/b__END__'\necho trailer\n")
            << "/opt/a:/opt/b";
        QTest::newRow("no markers") << QByteArray("#!/bin/sh\necho /usr/bin\n") << "{fallback}";
        QTest::newRow("empty PATH") << QByteArray("#!/bin/sh\nprintf '__PATH____END__'\n") << "{fallback}";
        QTest::newRow("fails") << QByteArray("#!/bin/sh\nexit 1\n") << "{fallback}";
        // The shell writes down its id and then becomes sleep through exec, keeping that id.
        // Without exec, sleep would be a child with another id, and the end of the recorded
        // process would say nothing about it. The 30 seconds are well beyond the probe's limit.
        QTest::newRow("hangs and is killed")
            << QByteArray("#!/bin/sh\necho $$ > \"$PIDFILE\"\nexec sleep 30\n") << "{fallback}";
    }
    void loginPathProbe()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        const QString shell = tmp.path() + "/fakesh";
        const QString pidFile = tmp.path() + "/shell.pid";
        makeFile(shell, script);
        QProcessEnvironment env;
        env.insert("SHELL", shell);
        env.insert("HOME", "/home/someone");
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("PIDFILE", pidFile);
        LoginPathProbe probe;
        // The spy is attached before start(), so an answer that came at once would be counted too.
        QSignalSpy finished(&probe, &LoginPathProbe::finished);
        // The 500 milliseconds are the probe's own limit, which the hanging shell exceeds. The
        // wait below is much longer, so a slow machine does not fail the test.
        probe.start(env, std::chrono::milliseconds(500));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        // The fallback is computed from the same environment that the probe was given, so here it
        // begins with /home/someone/.bun/bin and ends with /usr/bin:/bin.
        QCOMPARE(finished.at(0).at(0).toString(), expected.replace("{fallback}", ::fallbackLoginPath(env)));
        QFile recorded(pidFile);
        // Only the hanging script writes this file; for the other rows it does not exist and the
        // check is passed over.
        if (recorded.open(QIODevice::ReadOnly)) {
            const qint64 pid = recorded.readAll().trimmed().toLongLong();
            // The answer may come before the killed process has been reaped, so its end is waited
            // for and not checked just once.
            QTRY_VERIFY(!alive(pid));
        }
        // Once the shell's process object has gone, nothing is left that could answer again.
        QTRY_VERIFY(probe.findChildren<QProcess *>().isEmpty());
        // Delivers events that are still queued, so a second answer, for example one from the
        // timeout and one from the end of the process, would show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBackendPaths)
#include "tst_backend_paths.moc"
