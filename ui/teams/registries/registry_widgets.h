#pragma once

// Small pieces both registry dialogs share: hint-coloured text that follows the theme, the
// compact outlined buttons of the rows, the bordered box of a test result and the arranging of
// the rows.

#include "ui/kit/focus_guard.h"
#include "ui/kit/widgets.h"

#include <QHash>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

class QPlainTextEdit;

// Plain text in the hint colour (or the text colour), recoloured when the theme switches.
class RegistryLabel : public QLabel {
    Q_OBJECT
public:
    enum class Tone { Hint, Text };
    RegistryLabel(const QString &text, double px, Tone tone, QWidget *parent, bool mono = false, int weight = 400);

private:
    void recolour();
    Tone m_tone;
};

// A compact outlined row button; `danger` paints it in the error colour.
AppButton *rowButton(const QString &text, QWidget *parent, bool danger = false);

// The selectable result of a test run in a thin divider-coloured box.
class ResultBox : public QWidget {
    Q_OBJECT
public:
    explicit ResultBox(QWidget *parent);
    void setText(const QString &text);
    QString text() const;
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    RegistryLabel *m_label;
};

// The installed mark of a CLI row: a green check circle, else an empty circle.
class InstalledMark : public QWidget {
    Q_OBJECT
public:
    explicit InstalledMark(QWidget *parent);
    void setInstalled(bool installed);
    bool installed() const { return m_installed; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_installed = false;
};

// A multi-line field that grows with its lines between a smallest and a largest number of
// lines (then it scrolls); Tab moves on rather than typing a tab.
QPlainTextEdit *growingText(QWidget *parent, int minLines, int maxLines, bool mono);

// Sets a label's text only when it differs, so that a selection in it survives a reload.
void setTextIfChanged(QLabel *label, const QString &text);

// Brings the rows of a registry list to `order` (the rows' keys, each row already made and
// filled): rows whose key went leave (handing focus to `keeper` first), the rest stand in
// order in `box` and are shown.
template <typename Row>
void arrangeRows(QHash<QString, Row *> &rows, QVBoxLayout *box, const QStringList &order, QWidget *keeper)
{
    for (auto it = rows.begin(); it != rows.end();) {
        if (order.contains(it.key())) {
            ++it;
            continue;
        }
        parkFocus(it.value(), keeper);
        it.value()->hide();
        it.value()->deleteLater();
        it = rows.erase(it);
    }
    for (int i = 0; i < order.size(); ++i) {
        Row *r = rows.value(order.at(i));
        if (box->indexOf(r) != i) {
            box->removeWidget(r);
            box->insertWidget(i, r);
        }
        r->show();
    }
}
