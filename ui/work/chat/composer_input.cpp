/*
 * Turns a plain text edit into a field that grows with its content and reports Enter as a signal.
 * fitHeight() alone sets the height, and it runs again when the document's size, the width, the
 * font or the placeholder changes. inputMethodEvent() records whether a composition is open, and
 * keyPressEvent() consults that before it acts on Enter.
 */
#include "ui/work/chat/composer_input.h"

#include "ui/kit/style.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {
// Used for the viewport margins and again in heightForLines(), which have to agree or the last
// line is cut.
constexpr int padLeft = 14, padTop = 10, padRight = 8, padBottom = 12;
constexpr int maxLines = 9;
} // namespace

ComposerInput::ComposerInput(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The composer paints the box around the field; the application's input frame stays off.
    setProperty("monoBlock", true);
    setViewportMargins(padLeft, padTop, padRight, padBottom);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFont(uiFont(14));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    fitHeight();
}

int ComposerInput::heightForLines(int lines) const
{
    // With a line spacing of 17 and a document margin of 4, three lines give 51 + 10 + 12 + 8 + 2
    // = 83 pixels.
    return lines * fontMetrics().lineSpacing() + padTop + padBottom + 2 * int(std::ceil(document()->documentMargin())) + 2;
}

QSize ComposerInput::sizeHint() const
{
    // Reports the height fitHeight() has set, so the layout follows it.
    return {200, height()};
}

QSize ComposerInput::minimumSizeHint() const
{
    return {60, heightForLines(1)};
}

void ComposerInput::fitHeight()
{
    // The plain-text layout counts the document's height in lines, wrapped lines included. While
    // empty, the field is as tall as its wrapped placeholder, so no line of it is cut.
    int lines = int(document()->documentLayout()->documentSize().height());
    if (document()->isEmpty() && !placeholderText().isEmpty())
        lines = std::max(lines, placeholderLines());
    // An empty document still gets one line, and twelve lines are held at nine.
    lines = std::clamp(lines, 1, maxLines);
    const int h = heightForLines(lines);
    // Below nine lines the field grows instead of scrolling.
    setVerticalScrollBarPolicy(lines >= maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // An unchanged height asks for no new layout.
    if (h != height()) {
        setFixedHeight(h);
        updateGeometry();
    }
}

int ComposerInput::placeholderLines() const
{
    const int width = viewport()->width() - 2 * int(std::ceil(document()->documentMargin()));
    // Before the first layout the viewport may have no usable width, and one line is assumed.
    if (width <= 0)
        return 1;
    const QFontMetrics fm(font());
    const QRect r = fm.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, placeholderText());
    // Rounds up to whole lines: a height of 35 at a spacing of 17 gives 51 / 17 = 3.
    return std::max(1, (r.height() + fm.lineSpacing() - 1) / fm.lineSpacing());
}

void ComposerInput::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    // Only a new width changes the wrapping. A new height is the result of fitHeight() itself and
    // needs no second pass.
    if (e->oldSize().width() != e->size().width())
        fitHeight();
}

void ComposerInput::setHint(const QString &text)
{
    setPlaceholderText(text);
    fitHeight();
}

void ComposerInput::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter) {
        // Enter on the number pad carries the keypad modifier; masking it makes both Enter keys
        // act alike.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        // The Enter that picks a candidate belongs to the input method: no send, no line feed.
        if (m_composing)
            return;
        if (mods == Qt::NoModifier) {
            Q_EMIT submitRequested();
            return;
        }
        if (mods == Qt::ShiftModifier) {
            // Inserts at the caret in place of any selection. Enter with other modifiers goes on
            // to the base class.
            QTextCursor c = textCursor();
            c.insertText(QStringLiteral("\n"));
            setTextCursor(c);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void ComposerInput::inputMethodEvent(QInputMethodEvent *e)
{
    // A commit arrives with an empty preedit string, which ends the composition.
    m_composing = !e->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(e);
}

void ComposerInput::changeEvent(QEvent *e)
{
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        fitHeight();
}
