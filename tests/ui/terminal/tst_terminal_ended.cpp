// An ended terminal takes no more input and shows no cursor inviting it.
#include "core/terminal/term_session.h"
#include "ui/terminal/style_terminal.h"
#include "ui/terminal/terminal_view.h"

#include <QApplication>
#include <QtTest>

namespace {

// Pixels in the cursor's colour (opaque in the light terminal theme).
int cursorPixels(TerminalView &view)
{
    const QImage img = view.grab().toImage();
    // rgb() drops the alpha, so the exact match below relies on an opaque cursor colour; that is
    // why the test picks the light theme.
    const QRgb cursor = view.theme().cursor.rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == cursor;
    return n;
}

} // namespace

class TstTerminalEnded : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endedSessionHidesTheCursor_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("focused") << true;
        QTest::newRow("unfocused") << false;
    }
    void endedSessionHidesTheCursor()
    {
        QFETCH(bool, focused);
        TermSession session(std::nullopt, QStringLiteral("t"));
        TerminalView view(&session);
        view.setTheme(TerminalTheme::forScheme(false));
        view.resize(480, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (focused) {
            view.activateWindow();
            view.setFocus();
            QTRY_VERIFY(view.hasFocus());
        }
        // The session is not connected to a backend; frames are handed to it directly, so the
        // prompt and the exit arrive in a fixed order.
        session.handleBinaryFrame(QByteArrayLiteral("$ "));
        // Proves a cursor was painted before the exit. Without this step the final zero would also
        // pass for a view that had not drawn one.
        QTRY_VERIFY(cursorPixels(view) > 10);
        session.handleTextFrame(QStringLiteral(R"({"t":"exit","code":0})"));
        QVERIFY(session.ended());
        // Retried because the repaint may follow the exit frame later.
        QTRY_COMPARE(cursorPixels(view), 0);
    }
};

QTEST_MAIN(TstTerminalEnded)
#include "tst_terminal_ended.moc"
