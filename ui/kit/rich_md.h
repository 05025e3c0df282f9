#pragma once

#include "ui/kit/file_links.h"

#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Markdown that agents write, formatted, with every file reference made clickable.

// ---- rendered documents ----------------------------------------------------------------

class QTextLayout;

// One laid-out Markdown text at one width: immutable once built and shared by every view that
// shows the same text, so a redraw of an unchanged row costs only its paint. A text of plain
// paragraphs (nothing in it that Markdown or the file links would change) is laid out line by
// line without a document, to the same lines, heights and pixels.
class MdLayout {
public:
  ~MdLayout();
  double height() const { return m_height; }
  double idealWidth() const { return m_idealWidth; }
  int width() const { return m_width; }
  // Laid out as plain paragraphs, without a document.
  bool plain() const { return !m_paragraphs.empty(); }
  // The document of the text; for plain paragraphs made when first asked for (selections read
  // their text from it), with the same positions as hitTest's.
  QTextDocument *document() const;
  // The link target under a point (document coordinates), or empty.
  QString anchorAt(const QPointF &pos) const;
  // Cursor position under a point, for selection.
  int hitTest(const QPointF &pos) const;
  void paint(QPainter &p, const QPointF &at, int selStart = -1, int selEnd = -1) const;

private:
  friend std::shared_ptr<const MdLayout> buildMdLayout(const QString &, int, double);
  friend std::shared_ptr<const MdLayout> buildMdDocumentLayout(const QString &, int, double);
  struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
    int start = 0;  // document position of its first character
  };
  mutable std::unique_ptr<QTextDocument> m_doc;
  std::vector<Paragraph> m_paragraphs;
  QString m_markdown;
  double m_size = 0;
  int m_width = 0;
  double m_height = 0, m_idealWidth = 0;
  QList<QRectF> m_codeBoxes;
  QList<QRectF> m_quoteBars;
};

// Lays a Markdown text (after `linkFiles`) out at a width and body size: plain paragraphs line
// by line, anything else as a document.
std::shared_ptr<const MdLayout> buildMdLayout(const QString &markdown, int width, double size);
// Always as a document (what the plain path must match).
std::shared_ptr<const MdLayout> buildMdDocumentLayout(const QString &markdown, int width, double size);
// The paragraphs of a text that Markdown would show as they are: split at blank lines, each
// paragraph's lines joined by line separators, trailing blanks gone. None (empty) when anything
// in the text could be Markdown, a file reference or a web address, or would lay out otherwise
// (right-to-left paragraphs, tabs, indented lines).
QStringList plainParagraphs(const QString &markdown);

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
