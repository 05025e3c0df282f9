/*
 * Shows one link in masked form with a button to copy it and one to open it. The full link lives
 * in m_link and the label gets the output of maskedLink, so selecting the shown text yields
 * bullets, while copy() and open() work from m_link. Opening passes through openableWebLink and
 * then either the replaceable opener or the desktop's browser.
 */
#include "ui/setup/remote/link_row.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/remote/access_token.h"
#include "ui/setup/settings/setting_blocks.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {
// One function shared by all rows, empty until setOpener fills it; open() falls back to
// QDesktopServices while it is empty.
LinkRow::Opener &opener() {
  static LinkRow::Opener o;
  return o;
}
} // namespace

bool openableWebLink(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void LinkRow::setOpener(Opener o) { opener() = std::move(o); }

LinkRow::LinkRow(const QString &link, QWidget *parent) : QWidget(parent), m_link(link) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(8);
  m_text = new ToneLabel(maskedLink(link), &ToneLabel::toneText, 12.5, 400, this);
  QFont mono = AppFonts::mono(12.5);
  mono.setFamilies({QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  m_text->setFont(mono);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_text->setWordWrap(true);
  row->addWidget(m_text, 1);
  m_copy = settingsButton(::tr(QStringLiteral("Copy link")), false, this);
  m_copy->setIconName(QStringLiteral("content_copy"));
  row->addWidget(m_copy);
  connect(m_copy, &QAbstractButton::clicked, this, [this] { copy(); });
  auto *openIcon = new GlyphIcon(QStringLiteral("open_in_new"), [] { return AppColors::accent(); }, 18);
  auto *openButton = new HoverInk(openIcon, [this] { open(); }, 6, this);
  openButton->setToolTip(::tr(QStringLiteral("Open in browser")));
  openButton->setAccessibleName(::tr(QStringLiteral("Open in browser")));
  row->addWidget(openButton);
}

QString LinkRow::shownText() const { return m_text->text(); }

void LinkRow::copy() {
  if (QClipboard *clip = QGuiApplication::clipboard())
    clip->setText(m_link);
  m_copied = true;
  // Each copy takes a new round number, so an older timer cannot end a newer "Copied". Copies at 0
  // and 1500 ms: the timer at 2000 holds round 1, finds 2 and returns; the one at 3500 resets the
  // button.
  const int round = ++m_copyRound;
  sync();
  QPointer<LinkRow> self(this);
  QTimer::singleShot(2000, this, [self, round] {
    if (!self || self->m_copyRound != round)
      return;
    self->m_copied = false;
    self->sync();
  });
}

void LinkRow::open() {
  const QUrl url(m_link);
  if (!openableWebLink(url))
    return;
  if (opener())
    opener()(url);
  else
    QDesktopServices::openUrl(url);
}

void LinkRow::sync() {
  m_copy->setText(m_copied ? ::tr(QStringLiteral("Copied")) : ::tr(QStringLiteral("Copy link")));
  m_copy->setIconName(m_copied ? QStringLiteral("check") : QStringLiteral("content_copy"));
}
