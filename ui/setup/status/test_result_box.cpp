/*
 * Shows one test result as a tinted box with an icon, a headline and the reply. The constructor
 * builds empty labels once; sync() then fills them from m_test, and runs again when the result or
 * the theme changes. The border and fill are not stored anywhere: paintEvent() derives them from
 * the same tone().
 */
#include "ui/setup/status/test_result_box.h"

#include "ui/kit/icons.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

TestResultBox::TestResultBox(const SetupTest &test, QWidget *parent) : QWidget(parent), m_test(test)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 12);
    col->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    m_headline = new QLabel(this);
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addWidget(m_headline, 1);
    col->addLayout(top);
    m_reply = new SpacedLabel(QString(), 1.45, this);
    m_reply->setTextFormat(Qt::PlainText);
    m_reply->setWordWrap(true);
    m_reply->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    col->addWidget(m_reply);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { sync(); });
    sync();
}

void TestResultBox::setTest(const SetupTest &test)
{
    if (test == m_test)
        return;
    m_test = test;
    sync();
}

QColor TestResultBox::tone() const
{
    return m_test.ok ? StatusColor::green() : StatusColor::red();
}

void TestResultBox::sync()
{
    const QColor c = tone();
    // The colour and the screen's pixel ratio are baked into the pixmap, so it has to be made anew
    // on every sync.
    m_icon->setPixmap(Icons::pixmap(m_test.ok ? QStringLiteral("check") : QStringLiteral("close"), c, 18,
                                    devicePixelRatioF()));
    m_headline->setFont(uiFont(13, 600));
    QPalette hp = m_headline->palette();
    hp.setColor(QPalette::WindowText, c);
    m_headline->setPalette(hp);
    m_headline->setText(testHeadline(m_test));
    m_reply->setFont(AppFonts::mono(11.5));
    QPalette rp = m_reply->palette();
    rp.setColor(QPalette::WindowText, theme().hint);
    m_reply->setPalette(rp);
    m_reply->setText(m_test.reply);
    // The labels repaint themselves, but the box around them takes its colour from m_test at paint
    // time and needs its own request.
    update();
}

void TestResultBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = tone();
    p.setPen(QPen(withAlpha(c, 0.5), 1));
    p.setBrush(withAlpha(c, 0.07));
    // A 1 px pen is centred on its path: inset by 0.5, the line of a 100 px wide box covers 0 to 1
    // and 99 to 100 instead of being cut in half.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
