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

// What a single line break of the source does: in what agents write it stays a line break; in
// a Markdown file it flows into its paragraph, as Markdown defines.
enum class MdLineBreaks { Kept, Flowing };

// Characters of a Markdown text laid out at once (about a frame's work); the rest waits behind
// "Show more", one such part per press.
inline constexpr qsizetype mdPartChars = 12000;
// Quotes and lists are drawn nested up to this depth; deeper ones stay at its indent.
inline constexpr int mdNestingLimit = 8;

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
  // The last position (positions run from 0 to it).
  int length() const;
  // The text between two positions as it shows (break marks left out): what a copy takes.
  QString textBetween(int from, int to) const;
  void paint(QPainter &p, const QPointF &at, int selStart = -1, int selEnd = -1) const;
  // The same text at another width: its blocks are wrapped anew, nothing is parsed again.
  std::shared_ptr<const MdLayout> rewrapped(int width) const;

private:
  friend std::shared_ptr<const MdLayout> buildMdLayout(const QString &, int, double, MdLineBreaks);
  friend std::shared_ptr<const MdLayout> buildMdDocumentLayout(const QString &, int, double, MdLineBreaks);
  struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
    int start = 0;  // document position of its first character
    bool goesOn = false;  // continues the paragraph above it (no space between them)
  };
  void layOutBlocks(const std::vector<std::pair<QString, bool>> &blocks, int width);
  void wrapDocument(int width);
  mutable std::unique_ptr<QTextDocument> m_doc;
  std::vector<Paragraph> m_paragraphs;
  QString m_markdown;
  double m_size = 0;
  MdLineBreaks m_breaks = MdLineBreaks::Kept;
  int m_width = 0;
  double m_height = 0, m_idealWidth = 0;
  QList<QRectF> m_codeBoxes;
  QList<QRectF> m_quoteBars;
};

// Lays a Markdown text (after `linkFiles`) out at a width and body size: plain paragraphs line
// by line, anything else as a document. The document is built in one edit block; no block in
// it grows long (a long paragraph goes on in the next block, where a line break stood when it
// can), and long runs without a break opportunity get invisible ones (`breakMark`).
std::shared_ptr<const MdLayout> buildMdLayout(const QString &markdown, int width, double size,
                                              MdLineBreaks breaks = MdLineBreaks::Kept);
// Always as a document (what the plain path must match).
std::shared_ptr<const MdLayout> buildMdDocumentLayout(const QString &markdown, int width, double size,
                                                      MdLineBreaks breaks = MdLineBreaks::Kept);
// The paragraphs of a text that Markdown would show as they are: split at blank lines, each
// paragraph's lines joined by line separators, trailing blanks gone. None (empty) when anything
// in the text could be Markdown, a file reference or a web address, or would lay out otherwise
// (right-to-left paragraphs, tabs, indented lines).
QStringList plainParagraphs(const QString &markdown);

// The process-wide cache of built documents keyed by text, width, size, theme generation and
// language; least recently used entries go first. A text already laid out at another width is
// wrapped anew (`MdLayout::rewrapped`), not parsed again. Callers hand it a bounded part of a
// long text (`excerpt`, `mdPartChars`).
class MdCache {
public:
  static MdCache &instance();
  std::shared_ptr<const MdLayout> get(const QString &markdown, int width, double size,
                                      MdLineBreaks breaks = MdLineBreaks::Kept);
  void clear();
  void setCapacity(int entries);
  int size() const;
  // Render-work counters for tests: texts parsed and built, texts wrapped anew for another
  // width, and characters of source laid out either way, since start.
  quint64 builds() const { return m_builds; }
  quint64 rewraps() const { return m_rewraps; }
  quint64 charactersLaidOut() const { return m_charactersLaidOut; }

private:
  MdCache();
  struct Impl;
  std::unique_ptr<Impl> d;
  quint64 m_builds = 0;
  quint64 m_rewraps = 0;
  quint64 m_charactersLaidOut = 0;
};

// The "Show more" line under a text cut at `mdPartChars`: its height, and its look (the chat's
// text button) with the keyboard-focus ring when asked.
inline constexpr int showMoreHeight = 28;
void paintShowMore(QPainter &p, const QRect &line, bool focusRing = false);

// The Markdown view: sized to its content, selectable when asked. A long text shows its first
// `mdPartChars` characters and "Show more", which adds as many again (click, or Enter and Space
// once focused: the view then takes the focus from Tab too).
class RichMd : public QWidget {
  Q_OBJECT
public:
  RichMd(const QString &text, LinkHost *host = nullptr, bool selectable = false, double size = 13,
         QWidget *parent = nullptr);
  void setText(const QString &text);
  void setLineBreaks(MdLineBreaks breaks);
  QString text() const { return m_text; }
  // Whether part of the text waits behind "Show more", and what "Show more" does.
  bool hasMore() const { return m_cut; }
  void showMore();
  // Where "Show more" is; empty when the whole text shows.
  QRect showMoreRect() const;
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
  void focusInEvent(QFocusEvent *) override;
  void focusOutEvent(QFocusEvent *) override;

private:
  void cutText();
  QString m_text;
  QString m_shown;  // the part laid out
  bool m_cut = false;
  qsizetype m_parts = 1;
  bool m_keyFocus = false;
  bool m_pressOnMore = false;
  MdLineBreaks m_breaks = MdLineBreaks::Kept;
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
