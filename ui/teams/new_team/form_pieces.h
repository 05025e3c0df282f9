#pragma once

// Small pieces the new-team and new-session forms share: a plain-text label in a theme colour,
// a checkbox row with a title and a subtitle, and a multi-line field that grows with its text.

#include "ui/kit/tone_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <functional>

class QColor;

// A dense checkbox row: the box, a semi-bold title and a subtitle under it.
class CheckRow : public QWidget {
    Q_OBJECT
public:
    CheckRow(const QString &title, const QString &subtitle, QWidget *parent = nullptr, int subtitleLines = 0);
    QCheckBox *box() const { return m_box; }
    bool isChecked() const { return m_box->isChecked(); }
    // Sets the tick without telling the listeners.
    void setCheckedQuietly(bool on);

Q_SIGNALS:
    void toggled(bool on);

private:
    QCheckBox *m_box;
};

// A multi-line field between minLines and maxLines high; Tab moves the focus.
QPlainTextEdit *growingEdit(int minLines, int maxLines, QWidget *parent);
