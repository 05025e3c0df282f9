/*
 * Builds the pages of the settings window and the licences dialog. Each section constructor stacks
 * titled groups in one column and connects their controls straight to the controller's setters or
 * to a dialog. What a page shows as chosen is read once, while it is built, so a card's callback
 * runs the setter first and then the changed callback, after which a new page reads the new value.
 * Callbacks reach the controller through a QPointer and do nothing once it is gone.
 */
#include "ui/setup/settings/sections.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "core/text/licenses.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/settings/push_settings.h"
#include "ui/setup/settings/setting_blocks.h"
#include "ui/setup/settings/style_settings.h"
#include "ui/setup/status/setup_status_list.h"
#include "ui/kit/frame_controls.h"
#include "ui/services/shell_services.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The small preview of a theme: background, a card strip, two text bars and an accent chip.
class ThemeSwatch : public ThemedWidget {
public:
  // The colours come in as data because a swatch may show a theme other than the current one; only
  // its outline follows the current theme. The height is fixed but the width is only a minimum, so
  // a swatch stretches with its card.
  ThemeSwatch(const ThemeSwatchColors &c, QWidget *parent = nullptr) : ThemedWidget(parent), m_c(c) {
    setFixedHeight(58);
    setMinimumWidth(60);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the outline inside the widget: the 0.8 wide pen then covers 0.1
    // to 0.9 at the left edge instead of being cut in half.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme().border, 0.8));
    p.setBrush(m_c.background);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(Qt::NoPen);
    // One pixel in from the outline, so the strip does not paint over it.
    p.fillRect(QRectF(r.left() + 1, r.top() + 1, 18, r.height() - 2), m_c.card);
    // The bars shrink with the swatch and end 4 px before its right edge. At the minimum width of
    // 60, x is 26.5 and r.right() is 59.5, so both bars are 29 wide. The 30 px chip below does not
    // shrink, but ends at 56.5 and still fits.
    const double x = r.left() + 26;
    p.fillRect(QRectF(x, r.top() + 12, qMin(54.0, r.right() - x - 4), 5), m_c.text);
    p.fillRect(QRectF(x, r.top() + 24, qMin(76.0, r.right() - x - 4), 4), withAlpha(m_c.text, 0.35));
    p.setBrush(m_c.accent);
    p.drawRoundedRect(QRectF(x, r.top() + 36, 30, 9), 3, 3);
  }

private:
  ThemeSwatchColors m_c;
};

// Stacks the preview over its label and returns a widget without a parent, for a ChoiceCard to
// take in. The accessible name set here is the one the card's constructor copies, so with an empty
// label the caller has to name the card itself. labelFont is only read during the call, so it may
// point to a local.
QWidget *cardContent(QWidget *preview, const QString &label, const QFont *labelFont = nullptr) {
  auto *w = new QWidget;
  auto *col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  if (preview)
    col->addWidget(preview);
  auto *text = new ToneLabel(label, &ToneLabel::toneHint, 12.5, 400, w);
  if (labelFont)
    text->setFont(*labelFont);
  col->addWidget(text);
  w->setAccessibleName(label);
  return w;
}

// Starts from the interface font at this size and replaces only its families. The font's own
// family goes first, so the fallbacks serve just the characters it lacks. An entry with neither
// family nor fallbacks keeps the interface font's families.
QFont familyFont(const AppFont &font, double px) {
  QFont f = uiFont(px);
  QStringList families;
  if (!font.family.isEmpty())
    families << font.family;
  families << font.fallbacks;
  if (!families.isEmpty())
    f.setFamilies(families);
  return f;
}

// The object name is the key by which cards() finds the row again, and cards() looks only at the
// row's direct children. Renaming it or nesting the cards deeper would make that lookup come back
// empty.
QWidget *cardsRow(const QString &group, const QList<ChoiceCard *> &cards) {
  auto *w = new QWidget;
  w->setObjectName(QStringLiteral("cards-") + group);
  auto *flow = new FlowLayout(w, 10, 10);
  for (ChoiceCard *c : cards)
    flow->addWidget(c);
  return w;
}

// The stretch at the end takes up the spare width, so the buttons stay together at the left.
QHBoxLayout *buttonLine(const QList<QWidget *> &buttons) {
  auto *row = new QHBoxLayout;
  row->setSpacing(10);
  for (QWidget *b : buttons)
    row->addWidget(b);
  row->addStretch(1);
  return row;
}

// SettingGroup takes a widget, so a bare layout is wrapped in one, which then owns it. The margins
// are cleared to line the content up with the group's title.
QWidget *holder(QLayout *layout) {
  auto *w = new QWidget;
  layout->setContentsMargins(0, 0, 0, 0);
  w->setLayout(layout);
  return w;
}

} // namespace

// ---------------------------------------------------------------- appearance

AppearanceSection::AppearanceSection(AppController *app, std::function<void()> changed, QWidget *parent)
    : QWidget(parent) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // The cards keep this guard rather than app, as a click may come after the controller is gone.
  // The constructor itself reads app directly, so it must not be null here.
  QPointer<AppController> guard(app);

  // Theme
  QList<ChoiceCard *> themes;
  const struct {
    ThemeMode mode;
    const char *label;
  } modes[] = {{ThemeMode::System, "Follow system"}, {ThemeMode::Light, "Light"}, {ThemeMode::Dark, "Dark"}};
  for (const auto &m : modes) {
    QWidget *preview;
    // Following the system can end in either theme, so this card shows both swatches. In a 170 px
    // card, 146 px remain inside the margins; less the gap of 4, each swatch gets 71, above its
    // minimum of 60.
    if (m.mode == ThemeMode::System) {
      preview = new QWidget;
      auto *pair = new QHBoxLayout(preview);
      pair->setContentsMargins(0, 0, 0, 0);
      pair->setSpacing(4);
      pair->addWidget(new ThemeSwatch(SettingsStyle::lightSwatch()));
      pair->addWidget(new ThemeSwatch(SettingsStyle::darkSwatch()));
    } else {
      preview = new ThemeSwatch(m.mode == ThemeMode::Light ? SettingsStyle::lightSwatch() : SettingsStyle::darkSwatch());
    }
    // Copied out of the loop because the callback outlives the modes array.
    const ThemeMode mode = m.mode;
    themes << new ChoiceCard(app->themeMode() == mode, [guard, mode, changed] {
      if (!guard)
        return;
      // The setter must come before changed(): the page built after it marks the card that matches
      // themeMode(). Nothing follows changed(), since the rebuild may remove this very card.
      guard->setTheme(mode);
      if (changed)
        changed();
    }, cardContent(preview, ::tr(QString::fromLatin1(m.label))), 170);
  }
  col->addWidget(new SettingGroup(QStringLiteral("Theme"),
                                  QStringLiteral("Rice paper and ink by day, ink and gold at night — or follow the system."),
                                  cardsRow(QStringLiteral("theme"), themes)));

  // Chinese font
  QList<ChoiceCard *> fonts;
  for (const AppFont &font : AppFonts::offered()) {
    auto *sample = new FadingSample(QStringLiteral("维舟之道"), familyFont(font, 22));
    sample->setObjectName(QStringLiteral("fontSample"));
    // The label is set in the offered font too, so the name is a second sample. The card content
    // copies the font, so the address of this local need not stay valid.
    const QFont small = familyFont(font, 12);
    const QString id = font.id;
    fonts << new ChoiceCard(AppFonts::current().id == id, [guard, id, changed] {
      if (!guard)
        return;
      // Both calls come before changed(), because the rebuilt page marks the selected card by
      // AppFonts::current() and draws its texts with the fonts then in use.
      guard->setFont(id);
      AppFonts::use(id);
      if (changed)
        changed();
    }, cardContent(sample, ::tr(font.label), &small), 150);
  }
  col->addWidget(new SettingGroup(QStringLiteral("Chinese font"),
                                  QStringLiteral("Used for Chinese text everywhere. Only fonts installed on this computer are listed."),
                                  cardsRow(QStringLiteral("font"), fonts)));

  // English font
  QList<ChoiceCard *> latins;
  for (const AppFont &font : AppFonts::latinOffered()) {
    // An entry without a family has no look of its own, so its sample is drawn in the current
    // Chinese font.
    const AppFont &shown = font.family.isEmpty() ? AppFonts::current() : font;
    auto *sample = new FadingSample(QStringLiteral("Velquora 2026"), familyFont(shown, 20));
    sample->setObjectName(QStringLiteral("fontSample"));
    const QString id = font.id;
    latins << new ChoiceCard(AppFonts::latin().id == id, [guard, id, changed] {
      if (!guard)
        return;
      guard->setLatinFont(id);
      AppFonts::useLatin(id);
      if (changed)
        changed();
    }, cardContent(sample, ::tr(font.label)), 150);
  }
  col->addWidget(new SettingGroup(QStringLiteral("English font"),
                                  QStringLiteral("For English words and digits; Chinese characters keep the Chinese font. "
                                                 "Code and the terminal keep a monospace font."),
                                  cardsRow(QStringLiteral("latin"), latins)));

  // Language: the two names are shown as they are in every language.
  QList<ChoiceCard *> langs;
  for (const auto &[code, label] : {std::pair{QStringLiteral("zh"), QStringLiteral("中文")},
                                    std::pair{QStringLiteral("en"), QStringLiteral("English")}}) {
    auto *name = new ToneLabel(label, &ToneLabel::toneText, 16, 500);
    // A named copy for the callback: before C++20 a lambda cannot capture a structured binding.
    const QString c = code;
    // Both sides ask only whether the language is Chinese, so exactly one card is selected
    // whatever appLang() returns. With "en", the Chinese card compares false with true and is off,
    // while the English card compares false with false and is on.
    langs << new ChoiceCard((appLang() == QLatin1String("zh")) == (c == QLatin1String("zh")), [guard, c, changed] {
      if (!guard)
        return;
      guard->setLang(c);
      if (changed)
        changed();
    }, cardContent(name, QString()), 150);
    // The content was built with an empty label, as the preview already shows the name, so the
    // card copied an empty accessible name and gets the real one here.
    langs.last()->setAccessibleName(label);
  }
  col->addWidget(new SettingGroup(QStringLiteral("Language"), QString(), cardsRow(QStringLiteral("lang"), langs)));
  col->addStretch(1);
}

// The row sits inside a SettingGroup, so it is searched for at any depth, but its cards only one
// level down. An unknown group gives an empty list.
QList<ChoiceCard *> AppearanceSection::cards(const QString &group) const {
  if (auto *row = findChild<QWidget *>(QStringLiteral("cards-") + group))
    return row->findChildren<ChoiceCard *>(QString(), Qt::FindDirectChildrenOnly);
  return {};
}

// ---------------------------------------------------------------- agents

AgentsSection::AgentsSection(AppController *app, QWidget *parent) : QWidget(parent) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  QPointer<AppController> guard(app);
  // The connections below use this section as their context and end with it. The controller has a
  // life of its own, so it is checked at each click.
  QPointer<AgentsSection> self(this);

  // The list owns its status model: it loads when shown here and goes with the section.
  col->addWidget(new SettingGroup(
      QStringLiteral("Agent CLIs"),
      QStringLiteral("Which command-line agents are installed and logged in on this computer, with a live test of each."),
      new SetupStatusList(app)));

  auto *guide = settingsButton(::tr(QStringLiteral("Open the setup guide")), true);
  guide->setObjectName(QStringLiteral("open-setup-guide"));
  connect(guide, &QAbstractButton::clicked, this, [self, guard] {
    if (self && guard)
      ShellServices::showSetupWizard(self, guard, true, {});
  });
  col->addWidget(new SettingGroup(QStringLiteral("Set up step by step"),
                                  QStringLiteral("Install, log in and test each CLI with commands to copy and paste."),
                                  holder(buttonLine({guide}))));

  auto *clis = settingsButton(::tr(QStringLiteral("Agent CLIs…")), false);
  clis->setIconName(QStringLiteral("terminal"));
  clis->setObjectName(QStringLiteral("open-clis"));
  auto *providers = settingsButton(::tr(QStringLiteral("Model providers…")), false);
  providers->setObjectName(QStringLiteral("open-providers"));
  connect(clis, &QAbstractButton::clicked, this, [self, guard] {
    if (self && guard)
      ShellServices::clisDialog(self, guard);
  });
  connect(providers, &QAbstractButton::clicked, this, [self, guard] {
    if (self && guard)
      ShellServices::providersDialog(self, guard);
  });
  col->addWidget(new SettingGroup(
      QStringLiteral("More agents and models"),
      QStringLiteral("Other agent CLIs (Qwen Code, Kimi, Copilot…) and model APIs (DeepSeek, Qwen, Kimi, GLM, OpenAI-compatible…)."),
      holder(buttonLine({clis, providers}))));
  col->addStretch(1);
}

// ---------------------------------------------------------------- display

DisplaySection::DisplaySection(AppController *app, QWidget *parent) : QWidget(parent) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  QPointer<AppController> guard(app);
  // A switch changes its own look when toggled, so unlike the cards it needs no rebuild and no
  // changed callback. Its texts are translated here because SwitchRow shows them as given, whereas
  // SettingGroup translates its title and subtitle itself.
  m_notify = new SwitchRow(
      ::tr(QStringLiteral("Notify me when an agent needs me")),
      ::tr(QStringLiteral("While the window is in the background or closed: approvals, messages to you, the final sign-off.")),
      app->notificationsEnabled(), [guard](bool on) {
        if (guard)
          guard->setNotifications(on);
      });
  col->addWidget(new SettingGroup(QStringLiteral("Notifications"), QString(), m_notify));
  col->addWidget(new SettingGroup(QStringLiteral("Push to iPhone and Mac"),
                                  QStringLiteral("Through Apple Push Notification service: approvals and messages to you "
                                                 "reach your devices even when the app is closed."),
                                  new PushSettings(app)));
  m_meter = new SwitchRow(::tr(QStringLiteral("Show plan usage in the top bar")),
                          ::tr(QStringLiteral("One gauge per logged-in agent CLI; click it for the details.")),
                          app->planMeter(), [guard](bool on) {
                            if (guard)
                              guard->setPlanMeter(on);
                          });
  col->addWidget(new SettingGroup(QStringLiteral("Top bar"), QString(), m_meter));
  col->addStretch(1);
}

// ---------------------------------------------------------------- help

HelpSection::HelpSection(AppController *app, std::function<void()> closeWindow, QWidget *parent)
    : QWidget(parent), m_app(app), m_close(std::move(closeWindow)) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  m_replay = settingsButton(::tr(QStringLiteral("Replay the tutorial")), true);
  m_replay->setIconName(QStringLiteral("refresh"));
  connect(m_replay, &QAbstractButton::clicked, this, [this] { replay(); });
  col->addWidget(new SettingGroup(QStringLiteral("Guided tours"),
                                  QStringLiteral("Each screen and tab explains its controls the first time you open it. "
                                                 "Play them all again from the start:"),
                                  holder(buttonLine({m_replay}))));
  auto *guide = settingsButton(::tr(QStringLiteral("Open the setup guide")), false);
  QPointer<HelpSection> self(this);
  connect(guide, &QAbstractButton::clicked, this, [self] {
    if (self && self->m_app)
      ShellServices::showSetupWizard(self, self->m_app, true, {});
  });
  col->addWidget(new SettingGroup(QStringLiteral("First-run setup"),
                                  QStringLiteral("The guide that installs, logs in and tests the agent CLIs."),
                                  holder(buttonLine({guide}))));
  col->addStretch(1);
}

// Marks the tours as unseen in the preferences, closes the window and only then tells the
// controller. Without a controller nothing happens and the window stays open.
void HelpSection::replay() {
  if (!m_app)
    return;
  ShellServices::resetTours(*m_app->prefs());
  // Closing the window may destroy this section and m_app with it, so the controller is kept in a
  // local guard. After m_close() only that local may be used.
  QPointer<AppController> app = m_app;
  // Close first: the tours wait for every dialog to be gone.
  if (m_close)
    m_close();
  // Checked again, since closing may have taken the controller away as well.
  if (app)
    app->setToursReset(true);
}

// ---------------------------------------------------------------- about

AboutSection::AboutSection(QWidget *parent) : QWidget(parent) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 12, 0, 0);
  col->setSpacing(8);
  col->setAlignment(Qt::AlignHCenter);
  col->addWidget(new LogoMark(84), 0, Qt::AlignHCenter);
  auto *name = new ToneLabel(::tr(QStringLiteral("Velquora")), &ToneLabel::toneText, 26, 600);
  QFont title = AppFonts::title(20);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  name->setFont(title);
  name->setAlignment(Qt::AlignHCenter);
  col->addWidget(name);
  auto *version = new ToneLabel(QStringLiteral("VELQUORA  ·  1.0.0"), [] { return AppColors::accent(); }, 11, 500);
  QFont vf = uiFont(11, 500, 2);
  version->setFont(vf);
  version->setAlignment(Qt::AlignHCenter);
  col->addWidget(version);
  col->addWidget(new Ornament(6, QColor(), 24), 0, Qt::AlignHCenter);
  // These two lines appear together in both languages and are not translated; the two after them
  // go through ::tr.
  for (const QString &line : {QStringLiteral("维舟工作室 出品"), QStringLiteral("Made by the Velquora studio")}) {
    auto *l = new ToneLabel(line, &ToneLabel::toneText, 13, 400);
    l->setAlignment(Qt::AlignHCenter);
    col->addWidget(l);
  }
  for (const QString &line : {QString::fromUtf8(I18n::aboutCredit),
                              QStringLiteral("Works with Claude Code, Codex and Gemini/Antigravity; not affiliated with "
                                             "Anthropic, OpenAI or Google.")}) {
    auto *l = new ToneLabel(::tr(line), &ToneLabel::toneHint, 12, 400);
    l->setAlignment(Qt::AlignHCenter);
    col->addWidget(l);
  }
  m_licenses = settingsButton(::tr(QStringLiteral("Open-source licenses")), false);
  col->addWidget(m_licenses, 0, Qt::AlignHCenter);
  QPointer<AboutSection> self(this);
  connect(m_licenses, &QAbstractButton::clicked, this, [self] {
    if (self)
      licensesDialog(self);
  });
  col->addStretch(1);
}

// Shows the package list at the left and the chosen licence at the right. The window is opened
// without waiting for it, so its callbacks hold copies of what they need and never refer to this
// function's locals.
void licensesDialog(QWidget *context) {
  auto *dialog = new ModalDialog(context, ::tr(QStringLiteral("Open-source licenses")), std::nullopt, 680, true);
  auto *row = new QHBoxLayout;
  auto *list = new QListWidget(dialog);
  list->setFixedWidth(200);
  auto *text = new QPlainTextEdit(dialog);
  text->setReadOnly(true);
  text->setFont(AppFonts::mono(12));
  text->setMinimumHeight(420);
  const QList<LicenseEntry> &entries = Licenses::entries();
  for (const LicenseEntry &e : entries)
    list->addItem(e.packages.join(QStringLiteral(", ")));
  // Qt has no entry of its own, so it goes last and its row equals entries.size(). With three
  // entries, rows 0 to 2 are packages and row 3 is Qt.
  list->addItem(QStringLiteral("Qt"));
  // The row is -1 when nothing is current; that matches neither branch and leaves the text as it
  // was. An entry without a text function clears the pane.
  QObject::connect(list, &QListWidget::currentRowChanged, dialog, [text, entries](int index) {
    if (index >= 0 && index < entries.size())
      text->setPlainText(entries.at(index).text ? entries.at(index).text() : QString());
    else if (index == entries.size())
      text->setPlainText(::tr(QStringLiteral("Qt is used under the GNU Lesser General Public License v3. Its texts come "
                                             "with the Qt libraries installed on this system.")));
  });
  auto *logoCol = new QVBoxLayout;
  logoCol->setContentsMargins(8, 8, 8, 8);
  logoCol->addWidget(new LogoMark(48), 0, Qt::AlignHCenter);
  logoCol->addWidget(list, 1);
  row->addLayout(logoCol);
  row->addWidget(text, 1);
  dialog->bodyLayout()->addLayout(row);
  // Has to come after the connection: the move from no row to row 0 is what fills the text pane at
  // the start. With no entries, row 0 is the Qt line.
  list->setCurrentRow(0);
  dialog->onOutsideClick = [dialog] { dialog->finish(QDialog::Rejected); };
  QObject::connect(dialog->closeButton(), &QAbstractButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
  dialog->open();
}
