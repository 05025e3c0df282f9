#pragma once

#include <QWidget>

class AppButton;
class Clock;
class QLabel;

// One shell command from the backend, shown to copy into a terminal: never run by this
// program. A text that starts with "#" is a comment: dim, without prompt and without "Copy".
class CommandBlock : public QWidget {
    Q_OBJECT
public:
    explicit CommandBlock(const QString &command, QWidget *parent = nullptr);
    CommandBlock(const QString &command, Clock &clock, QWidget *parent = nullptr);

    QString command() const { return m_command; }
    bool comment() const;
    bool copied() const { return m_copied; }
    QLabel *textLabel() const { return m_text; }
    AppButton *copyButton() const { return m_copy; }   // null for a comment

    // Puts the whole command on the clipboard and shows "Copied" for 2 s.
    void copy();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void sync();
    QString m_command;
    Clock &m_clock;
    QLabel *m_prompt;
    QLabel *m_text;
    AppButton *m_copy = nullptr;
    bool m_copied = false;
};
