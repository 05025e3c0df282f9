/*
 * Builds a checkbox row whose title is a separate label, and a text field that refits its height
 * whenever its text changes.
 */
#include "ui/teams/new_team/form_pieces.h"

#include "ui/kit/style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QVBoxLayout>

CheckRow::CheckRow(const QString &title, const QString &subtitle, QWidget *parent, int subtitleLines)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    m_box = new QCheckBox(this);
    // The box has no text of its own, so a screen reader needs the title given here.
    m_box->setAccessibleName(title);
    row->addWidget(m_box, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Shown as it is: with a buddy, a label would take an "&" in a title as a shortcut mark.
    auto *titleLabel = new ToneLabel(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")), [] { return theme().text; }, 13, 600, this);
    titleLabel->setBuddy(m_box);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = new ToneLabel(subtitle, [] { return theme().hint; }, 12, 400, this);
        if (subtitleLines > 0)
            sub->setMaxLines(subtitleLines);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    connect(m_box, &QCheckBox::toggled, this, &CheckRow::toggled);
}

// The row's own toggled signal is forwarded from the box, so blocking the box silences both.
void CheckRow::setCheckedQuietly(bool on)
{
    const QSignalBlocker block(m_box);
    m_box->setChecked(on);
}

QPlainTextEdit *growingEdit(int minLines, int maxLines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(true);
    const auto fit = [edit, minLines, maxLines] {
        const int line = edit->fontMetrics().lineSpacing();
        // Counts paragraphs, not wrapped lines. With limits of 3 and 8, one paragraph gives three
        // lines of height and twelve give eight.
        const int lines = std::clamp(edit->document()->blockCount(), minLines, maxLines);
        edit->setFixedHeight(line * lines + 16);
    };
    fit();
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, fit);
    return edit;
}

