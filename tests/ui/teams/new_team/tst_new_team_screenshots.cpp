// Pictures of the new-team and new-session dialogs in light and dark, English and Chinese,
// written as PNG files to <build>/screenshots for review.
#include "tests/ui/teams/new_team/new_team_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"
#include "ui/teams/new_team/new_session_dialog.h"
#include "ui/teams/new_team/new_team_dialog.h"
#include "ui/teams/new_team/team_agent_row.h"
#include "tests/support/screenshot_looks.h"

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>

using namespace new_team_test;

using looks::shotDir;
using looks::settle;

// The rows share one backend, one connected app and one parent window, all made in initTestCase.
// Each row sets language, theme and stored draft for itself before it opens a dialog, so that its
// picture does not depend on the row before. The dialog is grabbed while open, then closed so that
// the next row starts with the bare window.
class TestNewTeamScreenshots : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        m_h->app->connect();
        // Connecting finishes in the event loop, and the dialogs need the app's state, so no row
        // may start before it is there.
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state(), waitMs);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 900);
        m_window->show();
    }
    void cleanupTestCase()
    {
        // The dialogs opened on this window were given the app as a raw pointer, so the window
        // goes while the app still exists.
        m_window.reset();
        m_h.reset();
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // 4 × 2 × 2 gives 16 rows. The row name, such as new_team_dark_zh, is also the name of its
        // picture.
        for (const char *which : {"new_team", "new_team_draft", "new_team_focus", "new_session"})
            for (bool dark : {false, true})
                for (const char *lang : {"en", "zh"})
                    QTest::addRow("%s_%s_%s", which, dark ? "dark" : "light", lang)
                        << QString::fromLatin1(which) << dark << QString::fromLatin1(lang);
    }
    void dialogs()
    {
        QFETCH(QString, which);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        setAppLang(lang);
        ThemeManager::instance().setDark(dark);
        QVERIFY(serveRegistries(m_backend, QJsonObject{{QStringLiteral("gemini"), false}}));
        // Comes after the backend has its new answers, so that availability held from an earlier
        // row is not used again.
        m_h->app->invalidateAvailability();
        QImage img;
        if (which == QLatin1String("new_session")) {
            FormDialog *d = newSessionDialog(m_window.get(), m_h->app.get());
            settle();
            img = d->grab().toImage();
            d->finish(QDialog::Rejected);
        } else {
            // The app outlives the row, so rows without a draft store an empty text; otherwise the
            // draft of an earlier row would fill their form.
            m_h->app->saveDraft(newTeamDraftKey,
                                which == QLatin1String("new_team_draft")
                                    ? QStringLiteral(R"({"dir":"/work/lupus","name":"狼疮肾炎","remote_host":"gpu-box","template":"r:0","agents":[{"agent_type":"codex","name":"调研与主笔","role":"Lead Writer & Literature Researcher","approval_mode":"ask","initial_task":"负责背景调研和全文写作"},{"agent_type":"api","name":"Analyst","role":"Statistician","provider":"openai"},{"agent_type":"custom","name":"Kimi","role":"QA Engineer","cli":"kimi"}]})")
                                    : QString());
            FormDialog *dialog = nullptr;
            NewTeamForm *form = nullptr;
            newTeamDialog(m_window.get(), m_h->app.get(), [&](FormDialog *d, NewTeamForm *f) {
                dialog = d;
                form = f;
            });
            // The dialog arrives through the callback, which may run after newTeamDialog has
            // returned; until then both pointers are null.
            QTRY_VERIFY_WITH_TIMEOUT(dialog, waitMs);
            if (which == QLatin1String("new_team_draft")) {
                // Written straight into the form's state, with no connection test run; refresh()
                // then brings it to the screen.
                form->state().testResult = QStringLiteral("✓ Connected to gpu-box\ncores: 64 · memory: 256 GB");
                form->refresh();
            }
            // The body holding the keyboard: its ring round what it shows.
            if (which == QLatin1String("new_team_focus"))
                dialog->findChild<QScrollArea *>()->setFocus(Qt::TabFocusReason);
            settle();
            img = dialog->grab().toImage();
            // The whole form too, also what lies below the dialog's fold.
            const QImage whole = form->grab().toImage();
            QVERIFY(whole.save(shotDir() + QStringLiteral("/%1_full_%2_%3.png").arg(which, dark ? QStringLiteral("dark") : QStringLiteral("light"), lang)));
            // Closed after both grabs, as the form is part of the dialog.
            dialog->finish(QDialog::Rejected);
        }
        settle();
        QVERIFY(!img.isNull());
        // The image holds its own pixels, so it can be saved after the dialog has closed.
        QVERIFY(img.save(shotDir() + QStringLiteral("/%1_%2_%3.png").arg(which, dark ? QStringLiteral("dark") : QStringLiteral("light"), lang)));
    }
};

QTEST_MAIN(TestNewTeamScreenshots)
#include "tst_new_team_screenshots.moc"
