/*
 * Shows a modal dialog whose left rail picks an entry of a fixed section table and whose right
 * side holds a freshly built page for it. settingsWindow() is the way in: it raises the live
 * window if there is one, else it builds and opens a new one, which the constructor records in a
 * guarded pointer shared by the whole program. A rail click runs showSection(), which stores the
 * id in m_id, and then rebuildSection(), which refreshes texts and selection through retranslate()
 * before it swaps the page. Rail, header and page all follow m_id.
 */
#include "ui/setup/settings/settings_window.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/remote/remote_access_panel.h"
#include "ui/setup/settings/connection_section.h"
#include "ui/setup/settings/rail_entry.h"
#include "ui/setup/settings/sections.h"
#include "ui/setup/settings/setting_blocks.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// The QPointer turns null by itself when the window is destroyed, so nothing here has to reset it.
// It is returned by reference so that the constructor can assign it.
QPointer<SettingsWindow> &openWindow() {
  static QPointer<SettingsWindow> w;
  return w;
}

// A 1 px line in a colour of the theme.
class Rule : public ThemedWidget {
public:
  // Only the thickness is fixed; the layout stretches the line the other way. The tone is a
  // function, not a colour, so each paint asks the theme in force at that moment.
  Rule(Qt::Orientation o, std::function<QColor()> tone, QWidget *parent = nullptr)
      : ThemedWidget(parent), m_tone(std::move(tone)) {
    if (o == Qt::Vertical)
      setFixedWidth(1);
    else
      setFixedHeight(1);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), m_tone());
  }

private:
  std::function<QColor()> m_tone;
};

// A null context gives null, for which the constructor falls back to a main window of 1200 by 900.
QWidget *mainWindowOf(QWidget *context) { return context ? context->window() : nullptr; }
} // namespace

// Built once, on the first call, so it holds source texts and leaves translation to retranslate();
// translating here would freeze the language. The ids must match those tested in createBody(), and
// the position of a section is also its index in m_entries.
const QList<SettingsSection> &settingsSections() {
  static const QList<SettingsSection> sections{
      {QStringLiteral("appearance"), QStringLiteral("palette"), QStringLiteral("Appearance"),
       QStringLiteral("Theme, typeface and language")},
      {QStringLiteral("agents"), QStringLiteral("hub"), QStringLiteral("Agents and models"),
       QStringLiteral("Agent CLIs, logins, model APIs")},
      {QStringLiteral("display"), QStringLiteral("bell"), QStringLiteral("Notifications and display"),
       QStringLiteral("Alerts and the top bar")},
      {QStringLiteral("connection"), QStringLiteral("lan"), QStringLiteral("Connection"),
       QStringLiteral("Local backend, server, proxy")},
      {QStringLiteral("remote"), QStringLiteral("globe"), QStringLiteral("Watch from anywhere"),
       QStringLiteral("Other devices and the web")},
      {QStringLiteral("help"), QStringLiteral("school"), QStringLiteral("Tutorial and help"),
       QStringLiteral("Guided tours, setup, logs")},
      {QStringLiteral("about"), QStringLiteral("info_outline"), QStringLiteral("About"),
       QStringLiteral("Version, company, licenses")},
  };
  return sections;
}

// A main window of 1200 by 900 gives 1040 by 720, both capped; 800 by 600 gives 752 by 552. Below
// 608 wide or 528 high the lower bounds win, and the margin of 48 is no longer kept.
QSize SettingsWindow::contentSize(QSize main) {
  return {qBound(560, main.width() - 48, 1040), qBound(480, main.height() - 48, 720)};
}

// The limit itself counts as wide: 759 gives the icon rail, 760 the full one.
bool SettingsWindow::narrowRail(int mainWindowWidth) { return mainWindowWidth < 760; }

// Can still return a window that has finished but is not destroyed yet, which is why
// settingsWindow() also asks finished().
SettingsWindow *SettingsWindow::current() { return openWindow(); }

// The base needs the box's width before the body runs, so the size is worked out again below for
// the frame. Both places must use the same fallback size.
SettingsWindow::SettingsWindow(QWidget *context, AppController *app)
    : ModalDialog(context, QString(), std::nullopt,
                contentSize(mainWindowOf(context) ? mainWindowOf(context)->size() : QSize(1200, 900)).width(), false),
      m_app(app) {
  const QWidget *main = mainWindowOf(context);
  const QSize box = contentSize(main ? main->size() : QSize(1200, 900));
  m_narrow = narrowRail(main ? main->width() : 1200);

  // The frame's own title and button rows stay empty: this window has its header on the right.
  if (auto *outer = qobject_cast<QBoxLayout *>(layout())) {
    for (int i = 0; i < outer->count(); ++i) {
      QLayoutItem *item = outer->itemAt(i);
      if (QSpacerItem *s = item->spacerItem())
        s->changeSize(0, 0);
      else if (item->widget() && i == 0)
        item->widget()->hide();
    }
  }
  buttonRow()->hide();

  auto *frame = new QWidget(this);
  // The fixed size keeps the window steady from section to section; a long page scrolls inside it.
  frame->setFixedSize(box);
  auto *row = new QHBoxLayout(frame);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // ---- rail
  auto *rail = new QWidget(frame);
  // railWidth() repeats these two widths, so change both together.
  rail->setFixedWidth(m_narrow ? 64 : 230);
  auto *railCol = new QVBoxLayout(rail);
  railCol->setContentsMargins(0, 4, 8, 4);
  railCol->setSpacing(2);
  auto *head = new QHBoxLayout;
  head->setContentsMargins(m_narrow ? 0 : 12, 4, 0, 14);
  // The narrow rail has a lone icon as its heading, and m_railTitle stays null; retranslate()
  // checks for that.
  if (m_narrow) {
    head->addWidget(new GlyphIcon(QStringLiteral("settings"), [] { return AppColors::accent(); }, 22, rail), 0,
                    Qt::AlignHCenter);
  } else {
    head->addWidget(new Ornament(6, QColor(), 0, rail));
    m_railTitle = new ToneLabel(QString(), &ToneLabel::toneText, 17, 600, rail);
    m_railTitle->setFont(AppFonts::title(13));
    head->addWidget(m_railTitle, 1);
  }
  railCol->addLayout(head);
  for (const SettingsSection &s : settingsSections()) {
    const QString id = s.id;
    auto *entry = new RailEntry(s.icon, [this, id] { showSection(id); }, m_narrow, rail);
    entry->setObjectName(QStringLiteral("rail-") + id);
    // Appended in table order, because retranslate() uses one index for both lists.
    m_entries << entry;
    railCol->addWidget(entry);
  }
  railCol->addStretch(1);
  row->addWidget(rail);
  row->addWidget(new Rule(Qt::Vertical, [] { return theme().border; }, frame));

  // ---- right side
  auto *right = new QWidget(frame);
  auto *rcol = new QVBoxLayout(right);
  rcol->setContentsMargins(22, 0, 0, 0);
  rcol->setSpacing(0);
  auto *header = new QHBoxLayout;
  auto *titles = new QVBoxLayout;
  titles->setSpacing(2);
  // The header labels start empty; retranslate() fills them, so the first show and a change of
  // language share one path.
  m_title = new ToneLabel(QString(), &ToneLabel::toneText, 20, 600, right);
  m_title->setFont(AppFonts::title(15));
  m_subtitle = new ToneLabel(QString(), &ToneLabel::toneHint, 12.5, 400, right);
  titles->addWidget(m_title);
  titles->addWidget(m_subtitle);
  header->addLayout(titles, 1);
  m_closeTop = new AppButton(QString(), [] { return AppButtons::text(theme().hint); }, right);
  m_closeTop->setIconName(QStringLiteral("close"));
  m_closeTop->setFixedSize(32, 32);
  connect(m_closeTop, &QAbstractButton::clicked, this, [this] { close(); });
  header->addWidget(m_closeTop, 0, Qt::AlignTop);
  rcol->addLayout(header);
  rcol->addSpacing(10);
  rcol->addWidget(new Rule(Qt::Horizontal, [] { return withAlpha(AppColors::accent(), 0.35); }, right));
  rcol->addSpacing(14);
  auto *page = new PageScroll(right);
  page->setWidgetResizable(true);
  // The section runs to the page's edges: the ring goes round the page.
  page->setRingOutset(8);
  m_scroll = page;
  rcol->addWidget(m_scroll, 1);
  row->addWidget(right, 1);
  bodyLayout()->addWidget(frame);

  onOutsideClick = [this] { close(); };
  QPointer<SettingsWindow> self(this);
  // The rail entries, header labels and close button must exist by now, since retranslate() writes
  // to them unchecked.
  retranslate();
  // m_id already holds this id, but m_body is still null, so showSection() does not return early
  // and the first page gets built.
  showSection(QStringLiteral("appearance"));
  // Set only after the first page is built, so code running during construction does not find this
  // window through current(). An older window that has finished but still exists is replaced here.
  openWindow() = this;
}

int SettingsWindow::railWidth() const { return m_narrow ? 64 : 230; }

QString SettingsWindow::headerTitle() const { return m_title->text(); }
QLabel *SettingsWindow::headerTitleLabel() const { return m_title; }

// Hides QWidget::close(), which is not virtual, so a call through a QWidget pointer does not reach
// this one.
void SettingsWindow::close() { finish(QDialog::Rejected); }

// Also moves the rail's selection to m_id, so it has to run after m_id changes, as
// rebuildSection() makes sure.
void SettingsWindow::retranslate() {
  if (m_railTitle)
    m_railTitle->setText(::tr(QStringLiteral("Settings")));
  const auto &sections = settingsSections();
  for (int i = 0; i < sections.size(); ++i) {
    m_entries[i]->setTexts(::tr(sections[i].title), ::tr(sections[i].subtitle));
    m_entries[i]->setSelected(sections[i].id == m_id);
    if (m_narrow)
      m_entries[i]->setToolTip(QString());
  }
  for (const SettingsSection &s : sections) {
    if (s.id == m_id) {
      m_title->setText(::tr(s.title));
      m_subtitle->setText(::tr(s.subtitle));
    }
  }
  m_closeTop->setToolTip(::tr(QStringLiteral("Close")));
}

// Choosing the section already shown does nothing, which keeps its scroll position and any unsaved
// input. The test of m_body lets the very first call through.
void SettingsWindow::showSection(const QString &id) {
  if (id == m_id && m_body)
    return;
  m_id = id;
  rebuildSection();
}

// Goes by m_id alone, so it serves a change of section as well as a redraw of the same one.
// takeWidget() hands the old page back to the caller, which is why it has to be deleted here.
void SettingsWindow::rebuildSection() {
  const QString id = m_id;
  retranslate();
  // A section is made anew each time it is shown, starting at the top.
  if (QWidget *old = m_scroll->takeWidget())
    old->deleteLater();
  auto *page = new QWidget;
  auto *col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 18, 18);
  m_body = createBody(id);
  col->addWidget(m_body);
  // Qt wants the page to have its layout before this call. The scroll area then owns the page, and
  // with it the body.
  m_scroll->setWidget(page);
  m_scroll->verticalScrollBar()->setValue(0);
}

// An id that matches no test, "about" among them, ends at the About page. The caller's layout
// gives the new widget its parent.
QWidget *SettingsWindow::createBody(const QString &id) {
  AppController *app = m_app;
  // The callbacks hold this guarded pointer and do nothing once the window has been destroyed.
  QPointer<SettingsWindow> self(this);
  if (id == QLatin1String("appearance"))
    return new AppearanceSection(app, [self] {
      // Language, fonts and theme show at once: the rail, the header and the cards follow. The
      // old cards go later (deleteLater), so the one clicked may finish its click.
      if (self)
        self->rebuildSection();
    });
  if (id == QLatin1String("agents"))
    return new AgentsSection(app);
  if (id == QLatin1String("display"))
    return new DisplaySection(app);
  if (id == QLatin1String("connection"))
    return new ConnectionSection(app);
  if (id == QLatin1String("remote"))
    return new RemoteAccessPanel(app);
  if (id == QLatin1String("help"))
    return new HelpSection(app, [self] {
      if (self)
        self->close();
    });
  return new AboutSection;
}

// With a window already open the arguments are not used: that window keeps the callback it was
// opened with.
SettingsWindow *settingsWindow(QWidget *context, AppController *app, std::function<void()> onClosed) {
  if (SettingsWindow *open = SettingsWindow::current(); open && !open->finished()) {
    open->raise();
    open->activateWindow();
    return open;
  }
  auto *w = new SettingsWindow(context, app);
  // Connected before open(), so no closing can be missed. With w as the context object the
  // connection ends together with the window.
  QObject::connect(w, &ModalDialog::closedWith, w, [onClosed](int) {
    if (onClosed)
      onClosed();
  });
  w->open();
  return w;
}
