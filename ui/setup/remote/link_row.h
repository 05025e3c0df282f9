#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppButton;
class QLabel;

// One shareable link: shown masked, copied and opened unmasked. The real link never reaches a
// log or a tooltip.
class LinkRow : public QWidget {
  Q_OBJECT
public:
  explicit LinkRow(const QString &link, QWidget *parent = nullptr);
  QString shownText() const;
  bool copied() const { return m_copied; }
  AppButton *copyButton() const { return m_copy; }
  void copy();
  void open();

  // Opens a link in the external browser; tests replace it. Only http and https links open.
  using Opener = std::function<void(const QUrl &)>;
  static void setOpener(Opener opener);

private:
  void sync();
  QString m_link;
  QLabel *m_text;
  AppButton *m_copy;
  bool m_copied = false;
  int m_copyRound = 0;
};

// Whether a link may be handed to the browser: http or https with a host.
bool openableWebLink(const QUrl &url);
