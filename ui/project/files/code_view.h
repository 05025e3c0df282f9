#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QVector>

#include <optional>

// A read-only view of a text file with line numbers and an optional focus line.
//
// The text is kept once, as the UTF-8 bytes that arrived; lines are byte offsets into it, found
// in one pass, and a line is decoded only when it is painted or copied. Only the rows in view
// are painted (fixed 18 px rows), so a file of many megabytes opens and scrolls like a small
// one. The person selects across lines with the mouse or the keyboard and copies with Ctrl+C
// or the context menu; the line numbers are never part of the selection.
class CodeView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int rowHeight = 18;
    static constexpr int padding = 8;
    static constexpr int contentWidth = 2400;

    explicit CodeView(const QByteArray &utf8, std::optional<int> focusLine, QWidget *parent = nullptr);
    CodeView(const QString &text, std::optional<int> focusLine, QWidget *parent = nullptr);

    qsizetype lineCount() const { return m_starts.size(); }
    QString lineText(qsizetype index) const;
    int gutterWidth() const;
    // Moves the highlight only; the view scrolls to the focus line once, when first shown.
    void setFocusLine(std::optional<int> line);
    std::optional<int> focusLine() const { return m_focus; }
    int scrollOffset() const;
    int maxScrollOffset() const;
    QString selectedText() const;
    void selectAll();
    // Rows painted by the last paint (visible rows only, whatever the file's length).
    int paintedRows() const { return m_paintedRows; }
    static int gutterWidthFor(qsizetype lines);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void changeEvent(QEvent *) override;

private:
    struct Pos {
        qsizetype line = 0;
        qsizetype column = 0;
        bool operator<(const Pos &o) const { return line < o.line || (line == o.line && column < o.column); }
        bool operator==(const Pos &o) const { return line == o.line && column == o.column; }
    };
    void updateScrollBars();
    void revealFocusLine();
    Pos posAt(const QPoint &viewportPoint) const;
    double xOfColumn(const QString &line, qsizetype column) const;
    qsizetype columnAt(const QString &line, double x) const;
    void copy() const;

    QByteArray m_bytes;
    QVector<qsizetype> m_starts;
    std::optional<int> m_focus;
    bool m_revealed = false;
    Pos m_anchor, m_cursor;
    bool m_selecting = false;
    int m_paintedRows = 0;
    double m_charWidth = 7.5;
};
