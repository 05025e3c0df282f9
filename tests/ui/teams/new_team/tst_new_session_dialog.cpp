// "New empty session" on a real controller and the test backend: what it sends, what it says
// on success, and that a refusal keeps the form open with the backend's message.
#include "tests/ui/teams/new_team/new_team_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/fields.h"
#include "ui/teams/new_team/new_session_dialog.h"

#include <QLabel>
#include <QLineEdit>

using namespace new_team_test;

// The data rows share one backend, controller and window; init() empties the backend state, its
// log and the toasts so that counts hold for a single row.
class TestNewSessionDialog : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

    AppController &app() { return *m_h->app; }

    // One line edit per field row, in the order the rows are found; the test relies on name first
    // and folder second.
    QList<QLineEdit *> fields(FormDialog *d)
    {
        QList<QLineEdit *> out;
        for (FieldRow *row : d->findChildren<FieldRow *>())
            if (auto *edit = row->findChild<QLineEdit *>())
                out.append(edit);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
    }
    void cleanupTestCase()
    {
        // The window goes first, as its dialogs were given a pointer to the controller that m_h
        // owns.
        m_window.reset();
        m_h.reset();
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }

    // An empty error selects the success path, where the toast is compared; otherwise the error
    // text is.
    void createsTheSession_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("toast");
        QTest::newRow("created, texts trimmed") << "  Lab notes " << " /work/lab " << "" << "Session \"lab-notes-1\" created";
        QTest::newRow("empty texts are sent and refused by the backend")
            << "" << "" << "name and project_dir are required" << "";
    }
    void createsTheSession()
    {
        QFETCH(QString, name);
        QFETCH(QString, dir);
        QFETCH(QString, error);
        QFETCH(QString, toast);
        bool closed = false;
        FormDialog *d = newSessionDialog(m_window.get(), &app(), [&] { closed = true; });
        QVERIFY(d);
        const QList<QLineEdit *> edits = fields(d);
        QCOMPARE(edits.size(), 2);
        // The name field takes the focus; the note carries no tags.
        QTRY_COMPARE(QApplication::focusWidget(), edits.at(0));
        bool noteShown = false;
        for (QLabel *l : d->findChildren<QLabel *>())
            noteShown = noteShown || l->text().startsWith(QStringLiteral("Like zantrel session create: writes"));
        QVERIFY(noteShown);
        // The name is typed as key events and the folder is set directly; both enter the form with
        // their outer spaces.
        QTest::keyClicks(edits.at(0), name);
        edits.at(1)->setText(dir);
        d->submit();
        if (error.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(closed, waitMs);
            QCOMPARE(m_h->toasts, QStringList{toast});
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(d->errorShown(), waitMs);
            QCOMPARE(d->errorText(), error);
            QVERIFY(!closed);
            QVERIFY(m_h->toasts.isEmpty());
            // A refused form stays open, so the test closes it itself before the next row.
            d->finish(QDialog::Rejected);
        }
        const QList<QJsonObject> sent = bodiesOf(m_backend, QStringLiteral("/api/session/create"));
        QCOMPARE(sent.size(), 1);
        // Whole objects are compared, so an extra key fails too. "  Lab notes " has to arrive as
        // "Lab notes" and " /work/lab " as "/work/lab".
        QCOMPARE(sent.first(), (QJsonObject{{QStringLiteral("name"), name.trimmed()},
                                            {QStringLiteral("project_dir"), dir.trimmed()}}));
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
QTEST_MAIN(TestNewSessionDialog)
#include "tst_new_session_dialog.moc"
