#pragma once

#include "core/terminal/term_session.h"
#include "ui/terminal/style_terminal.h"
#include "ui/terminal/terminal_painter.h"

#include "ui/kit/clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class QScrollBar;

// Keys that the terminal sends as text rather than through the terminal model: control
// characters, Alt as an escape prefix and plain typed text. Keys with no character (arrows,
// function keys…) go through the model, which knows the modes the program has set.
struct TerminalKeyAction {
    enum Kind { None, Text, Key, Copy, Paste, ScrollPages, ScrollTop, ScrollBottom };
    Kind kind = None;
    QString text;
    TermKey key = TermKey::Enter;
    int modifiers = 0;
    int amount = 0;
};
TerminalKeyAction terminalKeyAction(int key, Qt::KeyboardModifiers modifiers, const QString &text);

// Text about to be pasted: line ends become carriage returns, as a typed Enter would send, and
// escape characters are dropped so that pasted text can neither end a bracketed paste early nor
// smuggle control sequences to the shell.
QString terminalPasteText(const QString &text);

// One terminal session on screen. It fits the session's columns and rows to its size (size
// reports coalesced while a resize goes on), paints only what the session reports damaged
// and at most once per display frame however fast output arrives, maps the theme's colours
// at paint time, and turns keys, input-method text, pastes and mouse reports into input.
// The view holds no terminal state of its own beyond what it shows: scrolling back,
// the selection and the input method's pending text.
class TerminalView : public QWidget {
    Q_OBJECT
public:
    explicit TerminalView(TermSession *session, QWidget *parent = nullptr);
    ~TerminalView() override;

    TermSession *session() const { return session_; }

    void setTheme(const TerminalTheme &theme);
    const TerminalTheme &theme() const { return theme_; }
    const TerminalMetrics &metrics() const { return metrics_; }

    // The columns and rows that fit the current size.
    QSize fittedSize() const;
    // The area the cell grid occupies, in widget coordinates.
    QRect gridRect() const;

    // Lines scrolled back from the newest (0: the live screen is shown).
    int scrollOffset() const { return offset_; }
    void scrollTo(int offset);

    bool hasSelection() const;
    QString selectedText() const;
    // Selects from one cell to another (view rows, columns), both included.
    void selectCells(int fromRow, int fromCol, int toRow, int toCol);
    void clearSelection();
    void copySelection();
    void pasteClipboard();

    QString preeditText() const { return preedit_; }

    // Output has arrived that is not yet scheduled for painting.
    bool repaintPending() const { return quietTimer_.isActive() || frameTimer_.isActive(); }

    // Render work, for tests: paint events handled and the region of the last one.
    int paintCount() const { return paintCount_; }
    QRegion lastPaintRegion() const { return lastPaintRegion_; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // How long output may wait for its repaint: a short pause after the last burst, and never
    // more than one display frame after the first.
    static constexpr int quietMs = 10;
    static constexpr int frameMs = 16;
    // Size reports wait for the resizing to settle, but not longer than this while it goes on.
    static constexpr int resizeSettleMs = 60;
    static constexpr int resizeMaxMs = 250;

    // The surroundings are moving (banners coming and going above): sizes given meanwhile are
    // taken only once nothing has moved for holdMs, so a full-screen program is not redrawn for
    // a banner that comes and goes. Each call starts the wait again.
    void holdFit();
    static constexpr int holdMs = 1500;
    bool fitHeld() const { return holdHandle_ != 0; }
    // A size report waits for the resizing to settle.
    bool fitPending() const { return resizeTimer_.isActive(); }
    // The clock the hold follows; null gives back the system's (tests drive a manual one).
    static void setHoldClock(Clock *clock);

Q_SIGNALS:
    void selectionCopied(const QString &text);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    struct Pos {
        Pos() : line(0), col(0) {}
        Pos(qint64 l, int c) : line(l), col(c) {}
        qint64 line; // scrolledLines() + row
        int col; // a boundary between cells, 0..columns
        bool operator==(const Pos &) const = default;
        auto operator<=>(const Pos &) const = default;
    };
    enum class SelectUnit { Cell, Word, Line };

    void onChanged();
    void onQuiet();
    void flush();
    void fit();
    void syncScrollBar();
    void onScrollBar(int value);
    void updateRows(int fromViewRow, int toViewRow);
    void updateCursorArea();
    QRect rowRect(int viewRow) const;
    int modelRow(int viewRow) const { return viewRow - offset_; }
    Pos posAt(const QPoint &pt, bool nearestBoundary) const;
    QPoint cellAt(const QPoint &pt) const;
    std::pair<Pos, Pos> unitAt(const QPoint &pt) const;
    void setSelection(const Pos &start, const Pos &end);
    void updateLines(qint64 fromLine, qint64 toLine);
    std::pair<int, int> selectedColumns(qint64 line) const;
    bool mouseReporting(Qt::KeyboardModifiers mods) const;
    static int termModifiers(Qt::KeyboardModifiers mods);
    void paste(const QString &text);
    void snapToBottom();
    void applyKey(const TerminalKeyAction &action);

    QPointer<TermSession> session_;
    TerminalTheme theme_;
    TerminalMetrics metrics_;
    QScrollBar *scrollBar_ = nullptr;
    bool syncingScrollBar_ = false;

    QTimer quietTimer_;
    QTimer frameTimer_;
    QElapsedTimer lastOutput_;
    bool dirtyWhileHidden_ = false;
    qint64 lastScrolled_ = 0;
    int lastCols_ = 0;
    int lastRows_ = 0;
    int offset_ = 0;

    QTimer resizeTimer_;
    int holdHandle_ = 0;
    Clock *holdClock_ = nullptr;   // the clock the pending hold was set on
    QElapsedTimer resizePending_;
    bool shownOnce_ = false;

    bool selecting_ = false;
    SelectUnit unit_ = SelectUnit::Cell;
    std::pair<Pos, Pos> anchorRange_; // the cell boundary, word or line where the drag began
    Pos selStart_;
    Pos selEnd_; // selection is [selStart_, selEnd_); empty when equal
    QElapsedTimer lastDoubleClick_;
    int reportedButtons_ = 0;

    QString preedit_;
    int paintCount_ = 0;
    QRegion lastPaintRegion_;
};
