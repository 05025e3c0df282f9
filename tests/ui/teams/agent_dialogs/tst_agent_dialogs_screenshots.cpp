// Pictures of the add agent, agent settings, change role and send back dialogs, light and dark,
// English and Chinese, written as PNG files to <build>/screenshots/: the dialog as it opens
// and its whole form.
#include "tests/ui/teams/agent_dialogs/dialogs_harness.h"

#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/fields.h"
#include "ui/kit/style.h"
#include "ui/teams/agent_dialogs/add_agent_dialog.h"
#include "ui/teams/agent_dialogs/role_dialog.h"
#include "ui/teams/agent_dialogs/send_back_dialog.h"
#include "ui/teams/agent_dialogs/settings_dialog.h"
#include "ui/teams/fields/growing_text.h"
#include "ui/teams/fields/model_fields.h"
#include "tests/support/screenshot_looks.h"

#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

using namespace dialogs_test;
using namespace registry_fixture;

using looks::shotDir;
using looks::settle;

namespace {
// Fills itself from theme() at paint time, so the window behind the dialogs takes the colour of
// the look the row has set.
class Backdrop : public QWidget {
protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), theme().surface); }
};
} // namespace

// All four looks run on one harness and one backend connection. Language and theme are
// application-wide, so each row sets both before it builds a widget, and cleanupTestCase puts back
// English and the light theme.
class TestAgentDialogsScreenshots : public QObject {
  Q_OBJECT
  TestBackend m_backend;
  // Created in initTestCase once the backend has a URL. app() dereferences it unchecked, so
  // nothing may call app() before that or after cleanupTestCase.
  std::unique_ptr<Harness> m_h;

  AppController &app() { return *m_h->app; }

  // Saves the dialog and its whole form; the form's background is the dialog's card.
  void save(FormDialog *d, QWidget *form, const QString &name, const QString &look) {
    settle();
    // A failing QVERIFY returns from save alone. The test is then marked failed, but shots goes on
    // to the next dialog.
    QVERIFY(d->grab().save(shotDir() + QStringLiteral("/agentcfg_%1_%2.png").arg(name, look)));
    // Sized from the form and not from the dialog, so parts of the form that the dialog's own
    // height cuts off are still in the picture.
    QImage body(form->size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and DrawChildren without DrawWindowBackground
    // paints no backdrop, so the fill must come first.
    body.fill(theme().lowest);
    {
      // The inner block ends the painter before the image is saved.
      QPainter p(&body);
      form->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QVERIFY(body.save(shotDir() + QStringLiteral("/agentcfg_%1_form_%2.png").arg(name, look)));
  }

private Q_SLOTS:
  void initTestCase() {
    I18n::load();
    AppFonts::loadAvailableFonts();
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    m_h = std::make_unique<Harness>(m_backend.url().toString());
    app().connect();
    // connect() delivers the state later, and shots dereferences state() and its slots, so the
    // setup waits for it here.
    QTRY_VERIFY_WITH_TIMEOUT(app().state(), waitMs);
    // Marks gemini alone as unavailable. Types missing from the map count as installed.
    QVERIFY(serveRegistries(m_backend, providersJson(), clisJson(), {{QStringLiteral("gemini"), false}}));
  }
  void cleanupTestCase() {
    // The dialogs were given a pointer to the controller, so they are closed before the harness
    // that owns it is reset.
    closeDialogs();
    setAppLang(QStringLiteral("en"));
    ThemeManager::instance().setDark(false);
    m_h.reset();
  }

  void shots_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("lang");
    // Gives light_en, light_zh, dark_en and dark_zh. shots builds the same text again as the file
    // name ending, for example agentcfg_role_dark_zh.png.
    for (const bool dark : {false, true})
      for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")})
        QTest::newRow(qPrintable((dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + lang)) << dark << lang;
  }
  void shots() {
    QFETCH(bool, dark);
    QFETCH(QString, lang);
    app().setLang(lang);
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
    const QString look = (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + lang;
    Backdrop window;
    window.resize(1200, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Add agent, filled in for a Claude agent on the login, as the person reviews it.
    {
      bool done = false;
      FormDialog *d = nullptr;
      addAgentDialog(&window, &app(), QStringLiteral("demo-web"), [&](FormDialog *f) {
        d = f;
        done = true;
      });
      // The dialog may be handed over after addAgentDialog has returned, so wait for the callback,
      // and for a pointer that is not null.
      QTRY_VERIFY_WITH_TIMEOUT(done && d, waitMs);
      auto *form = d->findChild<AddAgentForm *>();
      QTest::keyClicks(form->nameEdit(), QStringLiteral("Ada"));
      form->roleField()->choose(QStringLiteral("Tech Lead"));
      // Set directly because keyClicks sends Latin-1 characters, which cannot carry the Chinese
      // sentence.
      form->taskEdit()->setPlainText(lang == QLatin1String("zh") ? QStringLiteral("拆分结账流程并评审每次合并。")
                                                                      : QStringLiteral("Split the checkout and review every merge."));
      QTest::keyClicks(form->ownershipEdit(), QStringLiteral("src/checkout/**"));
      save(d, form, QStringLiteral("add_agent"), look);
      // The same form for another agent CLI that is not installed, after a refused submit.
      form->chooseType(QStringLiteral("custom"));
      // The fixture lists kimi with installed false, which gives the form its "not installed"
      // state.
      QVERIFY(choose(form->modelFields()->cliPick(), QStringLiteral("kimi")));
      d->submit();
      // The refusal may arrive later, so wait until the dialog is idle. The error must show before
      // the picture is taken.
      QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), waitMs);
      QVERIFY(d->errorShown());
      save(d, form, QStringLiteral("add_agent_cli"), look);
      d->finish(0);
    }
    // Settings of Grace, an API agent, with a limit that does not read.
    {
      bool done = false;
      FormDialog *d = nullptr;
      // Slot ids 2, 3 and 4 are dereferenced unchecked in this test, so the backend's demo state
      // has to contain them.
      settingsDialog(&window, &app(), QStringLiteral("demo-web"), *app().state()->slotById(4), [&](FormDialog *f) {
        d = f;
        done = true;
      });
      QTRY_VERIFY_WITH_TIMEOUT(done && d, waitMs);
      auto *form = d->findChild<SettingsForm *>();
      form->tokenLimitEdit()->setText(QStringLiteral("10k"));
      d->submit();
      // Checked straight after submit, without a wait: a limit that does not read has to be
      // refused before submit returns.
      QVERIFY(d->errorShown());
      save(d, form, QStringLiteral("settings"), look);
      d->finish(0);
    }
    {
      bool done = false;
      FormDialog *d = nullptr;
      settingsDialog(&window, &app(), QStringLiteral("demo-web"), *app().state()->slotById(3), [&](FormDialog *f) {
        d = f;
        done = true;
      });
      QTRY_VERIFY_WITH_TIMEOUT(done && d, waitMs);
      save(d, d->findChild<SettingsForm *>(), QStringLiteral("settings_gemini"), look);
      d->finish(0);
    }
    {
      FormDialog *d = nullptr;
      roleDialog(&window, &app(), QStringLiteral("demo-web"), *app().state()->slotById(2), [&](FormDialog *f) { d = f; });
      // No wait here: roleDialog and sendBackDialog are expected to call back before they return.
      QVERIFY(d);
      save(d, d->findChild<RoleForm *>(), QStringLiteral("role"), look);
      d->finish(0);
    }
    {
      FormDialog *d = nullptr;
      sendBackDialog(&window, &app(), QStringLiteral("demo-web"), std::nullopt, [&](FormDialog *f) { d = f; });
      QVERIFY(d);
      auto *form = d->findChild<SendBackForm *>();
      form->feedbackEdit(2)->setPlainText(lang == QLatin1String("zh") ? QStringLiteral("补上退款路径的测试。")
                                                                           : QStringLiteral("Add tests for the refund path."));
      save(d, form, QStringLiteral("send_back"), look);
      d->finish(0);
    }
  }
};

QTEST_MAIN(TestAgentDialogsScreenshots)
#include "tst_agent_dialogs_screenshots.moc"
