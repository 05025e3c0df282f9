#pragma once

#include <QPlainTextEdit>

// The composer's text field: Enter asks to send, Shift+Enter breaks the line, and neither acts
// while an input method is composing (the Enter that picks a candidate belongs to the input
// method). Grows from one to nine lines.
class ComposerInput : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ComposerInput(QWidget *parent = nullptr);
    bool composing() const { return m_composing; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The placeholder; the empty field grows to show all of it.
    void setHint(const QString &text);

Q_SIGNALS:
    void submitRequested();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void fitHeight();
    int heightForLines(int lines) const;
    int placeholderLines() const;
    bool m_composing = false;
};
