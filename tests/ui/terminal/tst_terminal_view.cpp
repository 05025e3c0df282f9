// The terminal view over a terminal session: keys and pastes reaching the shell of our test
// backend, selection and copy, mouse reports, scrolling back, size reports, repaint work and
// the theme's colours.
#include "core/net/api_client.h"
#include "core/terminal/term_session.h"
#include "tests/support/test_backend.h"
#include "ui/terminal/style_terminal.h"
#include "ui/terminal/terminal_painter.h"
#include "ui/terminal/terminal_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace {
// A key as the platform delivers it: the key, its modifiers and the text it types.
struct Key {
    // A Qt::Key value, or 0 for text that belongs to no particular key, such as a Chinese
    // character.
    int key;
    Qt::KeyboardModifiers mods;
    // Left empty for keys where the view must work out the bytes from the key and modifiers alone.
    QString text = {};
};
using Keys = QList<Key>;

// One live terminal: a session connected to the test backend and its view in a window.
struct Live {
    // The session exists before the view that points to it. The connection is started before the
    // window is shown; openLive() then waits for exposure and for the socket.
    explicit Live(TestBackend &backend)
        : session(std::nullopt, QStringLiteral("Project folder"))
    {
        window.resize(700, 420);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new TerminalView(&session, &window);
        layout->addWidget(view);
        session.connect(ApiClient(backend.url().toString(), backend.token()), QStringLiteral("s1"));
        window.show();
    }
    // Closes the connection while the window and view still exist. The members then go in reverse
    // order, so the view, a child of the window, is gone before the session it points to.
    ~Live() { session.close(); }
    TermSession session;
    QWidget window;
    TerminalView *view = nullptr;
};

// Joins the recorded inputs of the newest terminal in order, so a test compares the bytes sent and
// not how they were split into messages.
QString inputsOfLatest(TestBackend &backend)
{
    const QJsonArray terms = backend.terminals();
    if (terms.isEmpty())
        return QStringLiteral("<no terminal>");
    QString joined;
    for (const QJsonValue &v : terms.last().toObject().value(QStringLiteral("inputs")).toArray())
        joined += v.toString();
    return joined;
}

// Gives an empty array both when no terminal exists and when no size was reported, so callers
// check for content before taking last().
QJsonArray resizesOfLatest(TestBackend &backend)
{
    const QJsonArray terms = backend.terminals();
    return terms.isEmpty() ? QJsonArray() : terms.last().toObject().value(QStringLiteral("resizes")).toArray();
}

// Visible escape codes in failure messages.
QString shown(const QString &s)
{
    // Writes characters below 0x20 and 0x7f as \x and two hex digits: an arrow key's escape
    // sequence prints as \x1b[A. Both sides of a comparison go through here.
    QString out;
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The cell width can be fractional, so the position is multiplied out first and cut to whole
// pixels last. Column 4 of cells 7.8 wide gives x = 35.
QPoint cellCentre(const TerminalView &view, int row, int col)
{
    const TerminalMetrics &m = view.metrics();
    return QPoint(int((col + 0.5) * m.cellWidth), int((row + 0.5) * m.cellHeight));
}

// One pixel inside the cell: cutting a fractional edge to whole pixels could otherwise land in the
// cell to the left.
QPoint cellLeftEdge(const TerminalView &view, int row, int col)
{
    const TerminalMetrics &m = view.metrics();
    return QPoint(int(col * m.cellWidth + 1), int((row + 0.5) * m.cellHeight));
}

// The output written so far is on screen: the view's frame timers have fired and the paint
// they asked for has run. A paint that would follow has happened by then.
bool outputShown(TerminalView &view)
{
    if (!QTest::qWaitFor([&view] { return !view.repaintPending(); }, 5000))
        return false;
    // Handles the paint events that are queued but not yet delivered when the frame timers have
    // fired.
    QCoreApplication::processEvents();
    return true;
}

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}
} // namespace

class TestTerminalView : public QObject {
    Q_OBJECT
private:
    // Held by pointer so that it starts in initTestCase and ends in cleanupTestCase. All tests
    // share it, and the helpers look at its newest terminal.
    std::unique_ptr<TestBackend> backend;

    // A live terminal whose view has been fitted and whose socket is open.
    std::unique_ptr<Live> openLive()
    {
        // A step that times out returns null, which the tests check before using the result; the
        // half-opened terminal is then closed by its destructor.
        auto live = std::make_unique<Live>(*backend);
        if (!QTest::qWaitForWindowExposed(&live->window))
            return nullptr;
        QApplication::setActiveWindow(&live->window);
        if (!QTest::qWaitFor([&] { return live->session.isConnected(); }, 10000))
            return nullptr;
        // The banner the fake shell prints first is on screen, so later echoes come after it.
        if (!QTest::qWaitFor([&] { return live->session.lineText(0).startsWith(QStringLiteral("velquora")); }, 10000))
            return nullptr;
        return live;
    }

private Q_SLOTS:
    void initTestCase()
    {
        backend = std::make_unique<TestBackend>();
        QVERIFY2(backend->start(), qPrintable(backend->errorString()));
    }
    void cleanupTestCase() { backend.reset(); }

    // The setup column is terminal output that switches a mode before the keys are pressed;
    // expected holds the exact bytes the shell must receive.
    void keysReachTheShell_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("expected");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const QString esc(QChar(0x1b));
        QTest::newRow("letters") << QString() << Keys{{Qt::Key_L, none, QStringLiteral("l")}, {Qt::Key_S, shift, QStringLiteral("S")}}
                                 << QStringLiteral("lS");
        QTest::newRow("Chinese text from the keyboard") << QString() << Keys{{0, none, QStringLiteral("中")}}
                                                        << QStringLiteral("中");
        QTest::newRow("Enter") << QString() << Keys{{Qt::Key_Return, none}} << QStringLiteral("\r");
        QTest::newRow("keypad Enter") << QString() << Keys{{Qt::Key_Enter, Qt::KeypadModifier}} << QStringLiteral("\r");
        QTest::newRow("Shift+Enter is Enter") << QString() << Keys{{Qt::Key_Return, shift}} << QStringLiteral("\r");
        // Plain Backspace sends DEL, 0x7f. With Ctrl it sends 0x08, so a shell can tell the two
        // apart.
        QTest::newRow("Backspace") << QString() << Keys{{Qt::Key_Backspace, none}} << QStringLiteral("\x7f");
        QTest::newRow("Ctrl+Backspace") << QString() << Keys{{Qt::Key_Backspace, ctrl}} << QStringLiteral("\x08");
        QTest::newRow("Tab") << QString() << Keys{{Qt::Key_Tab, none}} << QStringLiteral("\t");
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so that is the key to be
        // translated.
        QTest::newRow("Shift+Tab") << QString() << Keys{{Qt::Key_Backtab, shift}} << esc + QStringLiteral("[Z");
        QTest::newRow("Escape") << QString() << Keys{{Qt::Key_Escape, none}} << esc;
        QTest::newRow("arrows") << QString()
                                << Keys{{Qt::Key_Up, none}, {Qt::Key_Down, none}, {Qt::Key_Right, none}, {Qt::Key_Left, none}}
                                << esc + QStringLiteral("[A") + esc + QStringLiteral("[B") + esc + QStringLiteral("[C") + esc + QStringLiteral("[D");
        // ESC[?1h turns on application cursor mode, after which unmodified arrows start with ESC O
        // instead of ESC [.
        QTest::newRow("arrows in application cursor mode")
            << esc + QStringLiteral("[?1h") << Keys{{Qt::Key_Up, none}, {Qt::Key_Left, none}}
            << esc + QStringLiteral("OA") + esc + QStringLiteral("OD");
        // The modifier is sent as one plus its bits, Alt being 2 and Ctrl 4. Ctrl+Up therefore
        // carries 5, and Alt+Left in the next row 3.
        QTest::newRow("Ctrl+Up") << QString() << Keys{{Qt::Key_Up, ctrl}} << esc + QStringLiteral("[1;5A");
        QTest::newRow("Alt+Left") << QString() << Keys{{Qt::Key_Left, alt}} << esc + QStringLiteral("[1;3D");
        QTest::newRow("Home End") << QString() << Keys{{Qt::Key_Home, none}, {Qt::Key_End, none}}
                                  << esc + QStringLiteral("[H") + esc + QStringLiteral("[F");
        QTest::newRow("Delete PageUp PageDown") << QString()
                                                << Keys{{Qt::Key_Delete, none}, {Qt::Key_PageUp, none}, {Qt::Key_PageDown, none}}
                                                << esc + QStringLiteral("[3~") + esc + QStringLiteral("[5~") + esc + QStringLiteral("[6~");
        // F1 to F4 use the ESC O form with the letters P to S. From F5 on the keys are numbered
        // and end in a tilde, as the next row shows.
        QTest::newRow("F1 F4") << QString() << Keys{{Qt::Key_F1, none}, {Qt::Key_F4, none}}
                               << esc + QStringLiteral("OP") + esc + QStringLiteral("OS");
        QTest::newRow("F5 F12") << QString() << Keys{{Qt::Key_F5, none}, {Qt::Key_F12, none}}
                                << esc + QStringLiteral("[15~") + esc + QStringLiteral("[24~");
        // Ctrl keeps the low five bits of the letter: C is 0x43 and gives 0x03, W is 0x57 and
        // gives 0x17. These keys carry no text, so the bytes come from the key code.
        QTest::newRow("Ctrl+C Ctrl+D Ctrl+W Ctrl+Z")
            << QString() << Keys{{Qt::Key_C, ctrl}, {Qt::Key_D, ctrl}, {Qt::Key_W, ctrl}, {Qt::Key_Z, ctrl}}
            << QStringLiteral("\x03\x04\x17\x1a");
        // Ctrl+Space is the NUL character. It is built from a QChar so that the zero counts as one
        // character and does not end the string.
        QTest::newRow("Ctrl+[ and Ctrl+Space") << QString() << Keys{{Qt::Key_BracketLeft, ctrl}, {Qt::Key_Space, ctrl}}
                                               << esc + QString(QChar(0));
        // Alt puts an escape in front of the typed text, so upper and lower case stay distinct.
        QTest::newRow("Alt+b Alt+Shift+B") << QString() << Keys{{Qt::Key_B, alt, QStringLiteral("b")}, {Qt::Key_B, alt | shift, QStringLiteral("B")}}
                                           << esc + QStringLiteral("b") + esc + QStringLiteral("B");
        // Both rules combine: Ctrl turns C into 0x03, and Alt puts the escape before it.
        QTest::newRow("Ctrl+Alt+C") << QString() << Keys{{Qt::Key_C, ctrl | alt}} << esc + QStringLiteral("\x03");
    }
    void keysReachTheShell()
    {
        QFETCH(QString, setup);
        QFETCH(Keys, keys);
        QFETCH(QString, expected);
        auto live = openLive();
        QVERIFY(live);
        // write() feeds the terminal as if the shell had printed the text, so it changes modes
        // here and is not recorded as input.
        if (!setup.isEmpty())
            live->session.write(setup);
        QVERIFY(live->view->hasFocus());
        // A click is a press and a release. The exact comparison below also shows that releases
        // add no bytes.
        for (const Key &k : keys)
            QTest::sendKeyEvent(QTest::Click, live->view, Qt::Key(k.key), k.text, k.mods);
        QTRY_COMPARE_WITH_TIMEOUT(shown(inputsOfLatest(*backend)), shown(expected), 10000);
    }

    // Keys the window uses for itself must not be taken from a focused terminal, and the
    // terminal keeps the ones a shell uses.
    void focusedTerminalKeepsItsKeys()
    {
        auto live = openLive();
        QVERIFY(live);
        // A second widget that can take the focus, both to try the shortcut outside the terminal
        // and to tempt the Tab key.
        auto *edit = new QLineEdit(&live->window);
        live->window.layout()->addWidget(edit);
        auto *closeTab = new QAction(&live->window);
        closeTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        auto *newTab = new QAction(&live->window);
        newTab->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
        live->window.addAction(closeTab);
        live->window.addAction(newTab);
        QSignalSpy closeSpy(closeTab, &QAction::triggered);
        QSignalSpy newSpy(newTab, &QAction::triggered);

        // With the focus elsewhere the shortcut works, so it is really installed.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(closeSpy.count(), 1);

        live->view->setFocus();
        QTRY_VERIFY(live->view->hasFocus());
        QTest::keyClick(live->view, Qt::Key_W, Qt::ControlModifier);
        // Still one: the view claimed Ctrl+W before the window's shortcut could fire, and the
        // shell gets it as 0x17.
        QCOMPARE(closeSpy.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown(inputsOfLatest(*backend)), shown(QStringLiteral("\x17")), 10000);

        QTest::keyClick(live->view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+Shift+T is left to the window. The last comparison in this test shows that it sent
        // nothing to the shell.
        QCOMPARE(newSpy.count(), 1);
        // Tab stays in the terminal instead of moving the focus to the line edit.
        QTest::keyClick(live->view, Qt::Key_Tab);
        QVERIFY(live->view->hasFocus());
        // The inputs add up over the test, so this is the earlier Ctrl+W followed by the tab and
        // nothing in between.
        QTRY_COMPARE_WITH_TIMEOUT(shown(inputsOfLatest(*backend)), shown(QStringLiteral("\x17\t")), 10000);
    }

    void pasteReachesTheShell_data()
    {
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        const QString esc(QChar(0x1b));
        // A line feed in the clipboard is sent as a carriage return, the same byte the Enter key
        // sends.
        QTest::newRow("plain") << false << QStringLiteral("ls -l\n") << QStringLiteral("ls -l\r");
        QTest::newRow("bracketed") << true << QStringLiteral("ls -l\n")
                                   << esc + QStringLiteral("[200~ls -l\r") + esc + QStringLiteral("[201~");
        // CR LF counts as one line end: a, CR LF, b, LF, c arrives as a, CR, b, CR, c.
        QTest::newRow("bracketed, several lines") << true << QStringLiteral("a\r\nb\nc")
                                                  << esc + QStringLiteral("[200~a\rb\rc") + esc + QStringLiteral("[201~");
        // A pasted end marker cannot close the bracket early and run what follows.
        QTest::newRow("bracketed, pasted end marker") << true << esc + QStringLiteral("[201~rm x\n")
                                                      << esc + QStringLiteral("[200~[201~rm x\r") + esc + QStringLiteral("[201~");
        // The tab survives while 0x03 and 0x7f are removed. The literal is split after \x03
        // because the b would otherwise be read as another hex digit.
        QTest::newRow("control characters dropped") << false << QStringLiteral("a\x03" "b\tc\x7f")
                                                     << QStringLiteral("ab\tc");
    }
    void pasteReachesTheShell()
    {
        QFETCH(bool, bracketed);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        auto live = openLive();
        QVERIFY(live);
        // Mode 2004 is how a program asks for pastes to be wrapped in the markers ESC[200~ and
        // ESC[201~.
        if (bracketed)
            live->session.write(QStringLiteral("\x1b[?2004h"));
        QGuiApplication::clipboard()->setText(clipboard);
        // The paste key is Ctrl+Shift+V; plain Ctrl+V belongs to the shell.
        QTest::keyClick(live->view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(shown(inputsOfLatest(*backend)), shown(expected), 10000);
    }

    void inputMethodTextReachesTheShell()
    {
        auto live = openLive();
        QVERIFY(live);
        TerminalView *view = live->view;
        // Qt delivers input method events just to widgets with this attribute, and ImEnabled must
        // agree with it.
        QVERIFY(view->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(view->inputMethodQuery(Qt::ImEnabled).toBool(), true);
        const QRect before = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const TermCursor cursor = live->session.cursor();
        // The rectangle starts at the cursor's cell: the row times the cell height, and the column
        // through x(), which turns it into whole pixels.
        QCOMPARE(before.top(), cursor.row * view->metrics().cellHeight);
        QCOMPARE(before.left(), view->metrics().x(cursor.col));

        // Composing: nothing is sent yet, the pending text is shown at the cursor and the
        // candidate window moves past it.
        QInputMethodEvent compose(QStringLiteral("ni hao"), {});
        // sendEvent() handles the event before it returns, so the pending text can be checked
        // without waiting.
        QApplication::sendEvent(view, &compose);
        QCOMPARE(view->preeditText(), QStringLiteral("ni hao"));
        QVERIFY(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() > before.left());

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你好"));
        QApplication::sendEvent(view, &commit);
        // A commit ends the composition. Pending text left behind would stay painted over the
        // echo.
        QCOMPARE(view->preeditText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(inputsOfLatest(*backend), QStringLiteral("你好"), 10000);
        // The echo comes back as two wide characters.
        QTRY_VERIFY(live->session.lineText(1).endsWith(QStringLiteral("你好")));
    }

    void mouseReports_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("expected");
        const QString esc(QChar(0x1b));
        // The click lands on row 2, column 4. Reports count from 1 with the column first, giving
        // 5;3. The leading 0 is the left button; M marks the press and m the release.
        QTest::newRow("SGR click") << esc + QStringLiteral("[?1000h") + esc + QStringLiteral("[?1006h") << Qt::KeyboardModifiers()
                                   << esc + QStringLiteral("[<0;5;3M") + esc + QStringLiteral("[<0;5;3m");
        // The classic form adds 32 to each number and sends it as a character: button 0 is a
        // space, column 5 is % and row 3 is #. A release is sent as button 3, again #, without
        // saying which button it was.
        QTest::newRow("classic click") << esc + QStringLiteral("[?1000h") << Qt::KeyboardModifiers()
                                       << esc + QStringLiteral("[M %#") + esc + QStringLiteral("[M#%#");
        // With Shift held the click stays with the view, although the program asked for reports.
        QTest::newRow("Shift selects instead") << esc + QStringLiteral("[?1000h") << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                               << QStringLiteral("typed");
        QTest::newRow("no reports asked") << QString() << Qt::KeyboardModifiers() << QStringLiteral("typed");
    }
    void mouseReports()
    {
        QFETCH(QString, setup);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, expected);
        auto live = openLive();
        QVERIFY(live);
        live->session.write(setup);
        // Press and release fall in the same cell, so the two reports carry equal coordinates.
        QTest::mouseClick(live->view, Qt::LeftButton, mods, cellCentre(*live->view, 2, 4));
        // A marker typed after the click shows that nothing else was sent before it.
        if (expected == QLatin1String("typed"))
            QTest::keyClicks(live->view, QStringLiteral("typed"));
        QTRY_COMPARE_WITH_TIMEOUT(shown(inputsOfLatest(*backend)), shown(expected), 10000);
    }

    // Dragging the window's edge resizes the view many times; the shell hears the size once.
    void resizeReportsAreCoalesced()
    {
        auto live = openLive();
        QVERIFY(live);
        TerminalView *view = live->view;
        // Lets the first fitting and its report finish, so that the count taken next is a steady
        // baseline.
        QTRY_COMPARE(QSize(live->session.columns(), live->session.rows()), view->fittedSize());
        QTRY_VERIFY(!resizesOfLatest(*backend).isEmpty());
        const QJsonArray first = resizesOfLatest(*backend);
        QCOMPARE(first.last().toObject().value(QStringLiteral("c")).toInt(), live->session.columns());

        // Twenty sizes within one turn of the event loop, ending at 500 by 320, so no timer can
        // fire in between.
        for (int step = 1; step <= 20; ++step)
            live->window.resize(700 - step * 10, 420 - step * 5);
        const QSize target = view->fittedSize();
        // The small addend guards against rounding: a width of exactly 80 cells may divide to
        // 79.999... and would then lose a column.
        QCOMPARE(target.width(), int((view->gridRect().width() + 1e-6) / view->metrics().cellWidth));
        QCOMPARE(target.height(), view->gridRect().height() / view->metrics().cellHeight);
        QTRY_COMPARE(QSize(live->session.columns(), live->session.rows()), target);
        // The last report must carry the final size; an intermediate one would leave the shell
        // wrapping at the wrong width.
        QTRY_COMPARE(resizesOfLatest(*backend).last().toObject(),
                     (QJsonObject{{QStringLiteral("c"), target.width()}, {QStringLiteral("r"), target.height()}}));
        const qsizetype reports = resizesOfLatest(*backend).size() - first.size();
        // Two are allowed because the burst may be reported once as it begins and once as it ends.
        QVERIFY2(reports >= 1 && reports <= 2, qPrintable(QString::number(reports)));
    }

    void focusOnFirstShow()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        layout->addWidget(edit);
        auto *view = new TerminalView(&session);
        // Hidden explicitly before it joins the layout; otherwise window.show() would show it
        // together with its parent and the focus could not be tested on its own.
        view->hide();
        layout->addWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        // The line edit has to hold the focus first, so that the view is seen taking it when
        // shown.
        QTRY_VERIFY(edit->hasFocus());
        view->show();
        QTRY_VERIFY(view->hasFocus());
    }

    // ---- selection and copy (no shell needed: the screen is written directly)

    void selectionCopiesText_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QPoint>("from"); // (column, row)
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("expected");
        // The selection runs from one cell edge to another and the end column is left out: 2 to 7
        // covers the columns 2 to 6, "llo w".
        QTest::newRow("part of a line") << QStringLiteral("hello world") << QPoint(2, 0) << QPoint(7, 0)
                                        << QStringLiteral("llo w");
        QTest::newRow("dragging backwards") << QStringLiteral("hello world") << QPoint(7, 0) << QPoint(2, 0)
                                            << QStringLiteral("llo w");
        // Starts at column 6 of the first line and ends before column 3 of the third. The lines
        // are joined by a line feed, without the blanks that fill up each row.
        QTest::newRow("across lines, trailing blanks dropped")
            << QStringLiteral("first line\r\nsecond\r\nthird") << QPoint(6, 0) << QPoint(3, 2)
            << QStringLiteral("line\nsecond\nthi");
        // Each wide character takes two columns: after "ab" they begin at 2, 4 and 6, so the edges
        // 2 and 8 enclose exactly three.
        QTest::newRow("wide characters") << QStringLiteral("ab中文字cd") << QPoint(2, 0) << QPoint(8, 0)
                                         << QStringLiteral("中文字");
        // Columns 3 and 5 are the second halves of the first and second wide character. Both are
        // taken whole, as half a character cannot be copied.
        QTest::newRow("edge inside a wide character takes all of it")
            << QStringLiteral("ab中文字cd") << QPoint(3, 0) << QPoint(5, 0) << QStringLiteral("中文");
        QTest::newRow("wide characters across lines")
            << QStringLiteral("x 你好\r\n世界 y") << QPoint(2, 0) << QPoint(4, 1) << QStringLiteral("你好\n世界");
    }
    void selectionCopiesText()
    {
        QFETCH(QString, screen);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, expected);
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.write(screen);
        // Text left by an earlier row could otherwise pass for this one; the dragging rows, for
        // example, expect the same string.
        QGuiApplication::clipboard()->clear();
        QSignalSpy copied(&view, &TerminalView::selectionCopied);
        // Press and release on cell edges: the selection runs between the two.
        const QPoint a = cellLeftEdge(view, from.y(), from.x());
        const QPoint b = cellLeftEdge(view, to.y(), to.x());
        QTest::mousePress(&view, Qt::LeftButton, {}, a);
        // A step halfway, so the selection is updated several times during one drag and still must
        // be copied once.
        QTest::mouseMove(&view, (a + b) / 2);
        QTest::mouseMove(&view, b);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, b);
        QCOMPARE(view.selectedText(), expected);
        // Copying belongs to the release of the button, not to each move.
        QCOMPARE(copied.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void wordAndLineSelection()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.write(QStringLiteral("cat /tmp/a-b.txt now"));
        // Column 8 is the second slash in the path. Slashes, dots and hyphens count as parts of a
        // word, so the whole path is taken.
        QTest::mouseDClick(&view, Qt::LeftButton, {}, cellCentre(view, 0, 8));
        QCOMPARE(view.selectedText(), QStringLiteral("/tmp/a-b.txt"));
        // The double click selects, and the release that ends it puts the text on the clipboard.
        QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(view, 0, 8));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/a-b.txt"));
        // A third click right after the double click takes the line.
        QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(view, 0, 8));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(view, 0, 8));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cat /tmp/a-b.txt now"));
    }

    void changedTextDropsTheSelection()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Waits for the view to fit the session to its size, so that no late resize touches the
        // lines under the selection.
        QTRY_COMPARE(QSize(session.columns(), session.rows()), view.fittedSize());
        session.write(QStringLiteral("one\r\ntwo\r\nthree"));
        // The damage from these lines must be worked off first, or it would count as a change
        // under the new selection and drop it.
        QVERIFY(outputShown(view));
        // Here the end column is included: 0 to 2 selects the three letters of "one".
        view.selectCells(0, 0, 0, 2);
        QCOMPARE(view.selectedText(), QStringLiteral("one"));
        session.write(QStringLiteral("\x1b[3;1Hfour")); // only the third line changes
        QVERIFY(outputShown(view));
        QCOMPARE(view.selectedText(), QStringLiteral("one"));
        // Overwrites the selected cells themselves, so the selection no longer stands for what the
        // user picked and has to go.
        session.write(QStringLiteral("\x1b[1;1HONE"));
        QTRY_VERIFY(!view.hasSelection());
    }

    // ---- scrolling back

    void scrollbackKeepsTheReadingPosition()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        // Ten rows high, which makes the numbers of lines below exact.
        view.resize(600, 10 * view.metrics().cellHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(session.rows(), 10);
        QString text;
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("line %1\r\n").arg(i);
        session.write(text);
        QTRY_COMPARE(session.scrollbackCount(), 91);

        // An angle of 120 is one notch of an ordinary wheel, and one notch moves three lines.
        QWheelEvent up(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &up);
        QCOMPARE(view.scrollOffset(), 3);
        // The top row shows the line three above the screen's first.
        view.selectCells(0, 0, 0, 7);
        QCOMPARE(view.selectedText(), QStringLiteral("line 88"));

        // New output keeps the same lines in view.
        session.write(QStringLiteral("more 1\r\nmore 2\r\n"));
        // Two lines more have scrolled off, so the offset grows from 3 to 5 to keep the same text
        // in place.
        QTRY_COMPARE(view.scrollOffset(), 5);
        view.selectCells(0, 0, 0, 7);
        QCOMPARE(view.selectedText(), QStringLiteral("line 88"));

        QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
        // A page is one row less than the screen, 9 of 10, so that one line stays visible as a
        // guide.
        QCOMPARE(view.scrollOffset(), 5 + 9);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(view.scrollOffset(), session.scrollbackCount());
        // Typing brings the live screen back.
        QTest::keyClick(&view, Qt::Key_A);
        QCOMPARE(view.scrollOffset(), 0);
    }

    // ---- repaint work

    void paintsOnlyTheDamagedCellsOncePerFrame()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(QSize(session.columns(), session.rows()), view.fittedSize());
        // Moves the cursor to the third row before counting, so the later writes damage that row
        // alone.
        session.write(QStringLiteral("\x1b[3;1H"));
        QTRY_VERIFY(view.lastPaintRegion().boundingRect().top() <= 2 * view.metrics().cellHeight);
        // Lets the paints still owed for the cursor's move finish; one arriving later would be
        // counted with the fifty writes.
        QVERIFY(outputShown(view));

        const int before = view.paintCount();
        // The loop does not return to the event loop, so all fifty writes belong to the same
        // frame.
        for (int i = 0; i < 50; ++i)
            session.write(QStringLiteral("x"));
        QTRY_VERIFY(view.paintCount() > before);
        QVERIFY(outputShown(view));
        // Checked after outputShown(), when a second paint would already have happened.
        QCOMPARE(view.paintCount(), before + 1);
        const QRect painted = view.lastPaintRegion().boundingRect();
        const int h = view.metrics().cellHeight;
        // The third row only, and not all of its width.
        QVERIFY2(painted.top() >= 2 * h && painted.bottom() < 3 * h && painted.width() < view.gridRect().width(),
                 qPrintable(QStringLiteral("%1..%2").arg(painted.top()).arg(painted.bottom())));

        // A hidden view does no work and catches up when shown again.
        view.hide();
        const int hidden = view.paintCount();
        // Changes the first row while nothing can be seen; no frame may be scheduled for it.
        session.write(QStringLiteral("\x1b[1;1Hhidden"));
        QVERIFY(!view.repaintPending());
        QCoreApplication::processEvents();
        QCOMPARE(view.paintCount(), hidden);
        view.show();
        QTRY_VERIFY(view.paintCount() > hidden);
        // The area painted on showing must include the row written while hidden, or old text would
        // stay on screen.
        QVERIFY(view.lastPaintRegion().boundingRect().contains(cellCentre(view, 0, 2)));
    }

    // Counts the drawing calls for one line: fills are runs of equal background, text calls are
    // runs of equal text style.
    void runsOfEqualCellsAreDrawnTogether_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("fills");
        QTest::addColumn<int>("textCalls");
        QTest::newRow("plain") << QStringLiteral("hello world") << 1 << 1;
        // The colour change splits the text in two, while the background stays one run.
        QTest::newRow("two colours") << QStringLiteral("\x1b[31mred\x1b[32mgreen") << 1 << 2;
        // The other way round: the background changes twice and gives three fills, but the text
        // keeps its colour and is drawn in one call.
        QTest::newRow("background run") << QStringLiteral("ab\x1b[41mcd\x1b[0mef") << 3 << 1;
        QTest::newRow("bold splits the text") << QStringLiteral("ab\x1b[1mcd") << 1 << 2;
        // Wide characters are drawn singly so that each starts at its own cell: a, two wide ones
        // and b make four calls.
        QTest::newRow("wide characters one by one") << QStringLiteral("a中文b") << 1 << 4;
        // The background of a blank line is still filled, which clears what was there before; no
        // text is drawn.
        QTest::newRow("blank line") << QString() << 1 << 0;
        // The hidden cells cut the text into "ab" and "ef". Their background is unchanged, so the
        // line remains one fill.
        QTest::newRow("hidden text draws nothing") << QStringLiteral("ab\x1b[8mcd\x1b[28mef") << 1 << 2;
    }
    void runsOfEqualCellsAreDrawnTogether()
    {
        QFETCH(QString, line);
        QFETCH(int, fills);
        QFETCH(int, textCalls);
        TermSession session(std::nullopt, QStringLiteral("t"));
        session.write(line);
        const TerminalMetrics metrics = TerminalMetrics::measure(TerminalText::font(), TerminalText::lineHeight);
        // One pixel is added because the width of 80 cells may be fractional and is cut down to
        // whole pixels.
        QImage image(int(metrics.cellWidth * 80) + 1, metrics.cellHeight, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        TerminalPainter painter(metrics, TerminalTheme::dark());
        painter.paintLine(p, session.line(0), 0, 0, 80);
        QCOMPARE(painter.fills(), fills);
        QCOMPARE(painter.textCalls(), textCalls);
    }

    // ---- colours

    // The reverse screen mode swaps every cell once (not twice), and faint text is drawn
    // between its colour and the background.
    void reverseScreenAndFaintText()
    {
        const TerminalTheme &theme = TerminalTheme::dark();
        const TerminalMetrics metrics = TerminalMetrics::measure(TerminalText::font(), TerminalText::lineHeight);
        TerminalPainter painter(metrics, theme);
        TermSession session(std::nullopt, QStringLiteral("t"));
        // Gives two cells that differ just in faintness: a at column 0 and b at column 1.
        session.write(QStringLiteral("a\x1b[2mb\x1b[0m"));
        QCOMPARE(painter.background(session.cell(0, 0)), theme.background);
        QCOMPARE(painter.foreground(session.cell(0, 0)), theme.foreground);
        const QColor faint = painter.foreground(session.cell(0, 1));
        QVERIFY(faint != theme.foreground);
        // Faint means halfway between text and background in lightness; the tolerance of 2 allows
        // for rounding.
        QVERIFY(std::abs(faint.lightness() - (theme.foreground.lightness() + theme.background.lightness()) / 2) <= 2);

        // Reverse screen mode concerns cells already written, so the same cell is read again with
        // its colours exchanged.
        session.write(QStringLiteral("\x1b[?5h"));
        QCOMPARE(painter.background(session.cell(0, 0)), theme.foreground);
        QCOMPARE(painter.foreground(session.cell(0, 0)), theme.background);
        // What the view paints: the cell's background is the theme's text colour.
        TerminalView view(&session);
        view.setTheme(theme);
        view.resize(int(metrics.cellWidth * 80) + 1, metrics.cellHeight * 24);
        const QImage img = view.grab().toImage();
        // Samples column 10 in row 3, where nothing was written. Swapping in both the session and
        // the view would bring the normal background back here.
        QCOMPARE(img.pixelColor(int(metrics.cellWidth * 10.5), metrics.cellHeight * 3).rgba(), theme.foreground.rgba());
    }

    // Hidden text keeps its cells (and is copied) but shows as background only, also under the
    // cursor's block.
    void hiddenTextIsNotDrawn()
    {
        const TerminalTheme &theme = TerminalTheme::dark();
        const TerminalMetrics metrics = TerminalMetrics::measure(TerminalText::font(), TerminalText::lineHeight);
        TermSession session(std::nullopt, QStringLiteral("t"));
        // The full block character covers its cell with the text colour, so even a slight drawing
        // of hidden text shows up in the pixels.
        const QString blocks(10, QChar(0x2588));
        // Ten characters leave the cursor at column 10, and four steps back put it on column 6,
        // over a hidden block.
        session.write(QStringLiteral("\x1b[8m") + blocks + QStringLiteral("\x1b[4D"));
        // Hidden affects the drawing alone; the text must remain in the session so that it can be
        // copied.
        QCOMPARE(session.lineText(0), blocks);
        TerminalView view(&session);
        view.setTheme(theme);
        view.resize(int(metrics.cellWidth * 80) + 1, metrics.cellHeight * 24);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::setActiveWindow(&view);
        QTRY_VERIFY(view.hasFocus()); // the cursor is the filled block
        const QImage img = view.grab().toImage();
        // Both edges come from x(), so the excluded strip matches the cell in whole pixels.
        const int cursorLeft = metrics.x(6), cursorRight = metrics.x(7);
        for (int y = 0; y < metrics.cellHeight; ++y) {
            for (int x = 0; x < metrics.x(10); ++x) {
                if (x >= cursorLeft && x < cursorRight)
                    continue; // the cursor's own block
                QCOMPARE(img.pixelColor(x, y).rgba(), theme.background.rgba());
            }
        }
        // The block itself is plain cursor colour, with no character cut out of it.
        const QColor cursor = img.pixelColor((cursorLeft + cursorRight) / 2, metrics.cellHeight / 2);
        // Leaves out one pixel on each side, where the edge of the block may be blended or
        // rounded.
        for (int y = 1; y < metrics.cellHeight - 1; ++y)
            for (int x = cursorLeft + 1; x < cursorRight - 1; ++x)
                QCOMPARE(img.pixelColor(x, y).rgba(), cursor.rgba());
    }

    // The family is picked from what is installed, never left to fontconfig's guess.
    void fontFamilyFollowsWhatIsInstalled_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("systemFixed");
        QTest::addColumn<QString>("chosen");
        // The preferred family wins by name, even though it is second in the list and the system's
        // fixed font is installed as well.
        QTest::newRow("DejaVu first") << QStringList{"Noto Sans Mono", "DejaVu Sans Mono", "Liberation Mono"}
                                      << "Liberation Mono" << "DejaVu Sans Mono";
        QTest::newRow("else the system's fixed font") << QStringList{"Noto Sans Mono", "Liberation Mono"}
                                                      << "Liberation Mono" << "Liberation Mono";
        // With no families and no system font the generic name is the last resort, so the result
        // is not empty.
        QTest::newRow("nothing known") << QStringList{} << "" << "monospace";
    }
    void fontFamilyFollowsWhatIsInstalled()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, systemFixed);
        QFETCH(QString, chosen);
        // chooseFamily() gets its inputs as arguments, so the rules can be tested independently of
        // the fonts on this machine.
        QCOMPARE(TerminalText::chooseFamily(installed, systemFixed), chosen);
        // The real choice on this machine is one of its own families.
        const QString family = TerminalText::font().families().first();
        QVERIFY2(QFontDatabase::families().contains(family, Qt::CaseInsensitive) || family == QStringLiteral("monospace"),
                 qPrintable(family));
    }

    void themeSwitchRecoloursAtOnce()
    {
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        view.resize(720, 16 * view.metrics().cellHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(QSize(session.columns(), session.rows()), view.fittedSize());
        // A demonstration screen: every colour, bold, underline, wide text, a true colour.
        QString demo = QStringLiteral("\x1b[1mVelquora terminal\x1b[0m  \x1b[4munderlined\x1b[0m  中文 输入\r\n");
        // Colours 30 to 37. Each label is eight columns wide, which is how the sampled column for
        // red is found.
        for (int i = 0; i < 8; ++i)
            demo += QStringLiteral("\x1b[3%1m██ fg %1 \x1b[0m").arg(i);
        demo += QStringLiteral("\r\n");
        // Codes 90 to 97 are the bright colours, found in the theme's table at 8 to 15.
        for (int i = 0; i < 8; ++i)
            demo += QStringLiteral("\x1b[9%1m██ br %1 \x1b[0m").arg(i);
        demo += QStringLiteral("\r\n");
        // Codes 40 to 47 set the background. These labels are seven columns wide and start with
        // two blanks, which gives a place to sample without any glyph.
        for (int i = 0; i < 8; ++i)
            demo += QStringLiteral("\x1b[4%1m  bg %1 \x1b[0m").arg(i);
        // The true colour is given as red, green and blue, so it must look the same in both
        // themes.
        demo += QStringLiteral("\r\n\x1b[38;2;255;128;0m██ true colour\x1b[0m \x1b[7m reversed \x1b[0m\r\n$ ls --color\r\n"
                               "\x1b[1;34msrc\x1b[0m  \x1b[1;32mbuild.sh\x1b[0m  README.md\r\n$ ");
        session.write(demo);
        QTRY_VERIFY(view.paintCount() > 0);
        // Clears the damage recorded by the writes, so the check at the end sees just what the
        // theme switches caused.
        session.takeDamage();

        const TerminalMetrics &m = view.metrics();
        const auto cellPixel = [&](const QImage &img, int row, int col) {
            return img.pixelColor(int((col + 0.5) * m.cellWidth), int((row + 0.5) * m.cellHeight)).rgba();
        };
        const int redBgCol = 8; // "  bg 1 " begins at column 7; its second blank
        const int redFgCol = 9; // "██ fg 1 " begins at column 8; its second block
        for (bool dark : {false, true}) {
            const TerminalTheme &theme = TerminalTheme::forScheme(dark);
            view.setTheme(theme);
            const QImage img = view.grab().toImage();
            QVERIFY(img.save(screenshotDir() + (dark ? QStringLiteral("/terminal_dark.png") : QStringLiteral("/terminal_light.png"))));
            // Row 10 lies below the demonstration text and shows the bare background.
            QCOMPARE(cellPixel(img, 10, 70), theme.background.rgba());
            // Red is entry 1 of the table, checked as a background in row 3 and as text in row 1;
            // bright red is entry 9, in row 2.
            QCOMPARE(cellPixel(img, 3, redBgCol), theme.ansi[1].rgba());
            QCOMPARE(cellPixel(img, 1, redFgCol), theme.ansi[1].rgba());
            QCOMPARE(cellPixel(img, 2, redFgCol), theme.ansi[9].rgba());
            QCOMPARE(cellPixel(img, 4, 0), QColor(255, 128, 0).rgba());
        }
        // Nothing about the session changed.
        QVERIFY(session.takeDamage().isEmpty());
    }

    void paletteTables()
    {
        const TerminalTheme &dark = TerminalTheme::dark();
        const TerminalTheme &light = TerminalTheme::light();
        // The values read as alpha, red, green, blue. The full rgba() is compared, because the
        // dark cursor (AA) and the light selection (55) are partly transparent and a changed alpha
        // must be noticed too.
        QCOMPARE(dark.background.rgba(), 0xFF1E1E1Eu);
        QCOMPARE(light.background.rgba(), 0xFFFFFFFFu);
        QCOMPARE(dark.cursor.rgba(), 0xAAAEAFADu);
        QCOMPARE(light.selection.rgba(), 0x552F6FDEu);
        QCOMPARE(dark.ansi[0].rgba(), 0xFF000000u);
        QCOMPARE(dark.ansi[15].rgba(), 0xFFFFFFFFu);
        QCOMPARE(light.ansi[8].rgba(), 0xFF57606Au);
        QCOMPARE(light.ansi[15].rgba(), 0xFF8C959Fu);
        QCOMPARE(dark.searchHitBackgroundCurrent.rgba(), 0xFF31FF26u);
        QCOMPARE(light.searchHitForeground.rgba(), 0xFF24292Fu);
        const QFont font = TerminalText::font();
        // The setup script installs DejaVu Sans Mono, the first choice on Linux.
        QCOMPARE(font.families().first(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(font.pixelSize(), 13);
        const TerminalMetrics m = TerminalMetrics::measure(font, TerminalText::lineHeight);
        QCOMPARE(m.cellHeight, 16); // 13 × 1.2 in whole pixels
        // QFontInfo describes the font really in use, not the one asked for; a proportional
        // substitute would break the cell grid.
        QVERIFY(QFontInfo(font).fixedPitch());
    }
};

QTEST_MAIN(TestTerminalView)
#include "tst_terminal_view.moc"
