#pragma once

#include "ui/kit/file_links.h"

#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// Markdown that agents write, formatted, with every file reference made clickable.

// ---- rendered documents ----------------------------------------------------------------

// One laid-out Markdown text at one width: immutable once built and shared by every view that
// shows the same text, so a redraw of an unchanged row costs only its paint.
class MdLayout {
public:
  double height() const { return m_height; }
  double idealWidth() const { return m_idealWidth; }
  int width() const { return m_width; }
  QTextDocument *document() const { return m_doc.get(); }
  // The link target under a point (document coordinates), or empty.
  QString anchorAt(const QPointF &pos) const;
  // Cursor position under a point, for selection.
  int hitTest(const QPointF &pos) const;
  void paint(QPainter &p, const QPointF &at, int selStart = -1, int selEnd = -1) const;

private:
  friend std::shared_ptr<const MdLayout> buildMdLayout(const QString &, int, double);
  std::unique_ptr<QTextDocument> m_doc;
  int m_width = 0;
  double m_height = 0, m_idealWidth = 0;
  QList<QRectF> m_codeBoxes;
  QList<QRectF> m_quoteBars;
};

// Builds the document of a Markdown text (after `linkFiles`) at a width and body size.
std::shared_ptr<const MdLayout> buildMdLayout(const QString &markdown, int width, double size);

// The process-wide cache of built documents keyed by text, width, size, theme generation and
// language; least recently used entries go first.
class MdCache {
public:
  static MdCache &instance();
  std::shared_ptr<const MdLayout> get(const QString &markdown, int width, double size);
  void clear();
  void setCapacity(int entries);
  int size() const;
  // Number of documents built since start (render-work counter for tests).
  quint64 builds() const { return m_builds; }

private:
  MdCache();
  struct Impl;
  std::unique_ptr<Impl> d;
  quint64 m_builds = 0;
};

// The Markdown view: sized to its content, selectable when asked.
class RichMd : public QWidget {
  Q_OBJECT
public:
  RichMd(const QString &text, LinkHost *host = nullptr, bool selectable = false, double size = 13,
         QWidget *parent = nullptr);
  void setText(const QString &text);
  QString text() const { return m_text; }
  QString selectedText() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  std::shared_ptr<const MdLayout> layoutFor(int width) const;

protected:
  void paintEvent(QPaintEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;

private:
  QString m_text;
  LinkHost *m_host;
  bool m_selectable;
  double m_size;
  mutable std::shared_ptr<const MdLayout> m_layout;
  mutable quint64 m_gen = 0;
  mutable QString m_lang;
  QString m_pressAnchor;
  int m_selAnchor = -1, m_selPos = -1;
  bool m_selecting = false;
};
