/*
 * Provides small widgets for the registry dialogs: themed labels and buttons, a bordered result
 * box, an installed mark and a text field that grows with its content. Labels rebuild their
 * palette when ThemeManager signals a change, while the painted widgets just repaint, since they
 * read the theme in paintEvent().
 */
#include "ui/teams/registries/registry_widgets.h"

#include "ui/kit/fields.h"
#include "ui/kit/style.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

RegistryLabel::RegistryLabel(const QString &text, double px, Tone tone, QWidget *parent, bool mono, int weight)
    : QLabel(text, parent), m_tone(tone)
{
    // Names and addresses come from data, so they are shown literally and never interpreted as
    // rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // The weight applies to the interface font only; a mono label ignores it.
    setFont(mono ? AppFonts::mono(px) : uiFont(px, weight));
    recolour();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { recolour(); });
}

void RegistryLabel::recolour()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_tone == Tone::Hint ? theme().hint : theme().text);
    setPalette(pal);
}

AppButton *rowButton(const QString &text, QWidget *parent, bool danger)
{
    // The style is passed as a function, so the theme colours are read whenever it is called
    // rather than fixed here.
    auto *b = new AppButton(text, [danger] {
        ButtonStyle s = danger ? AppButtons::outlined(theme().error) : AppButtons::themeOutlined();
        s.padding = QMargins(10, 5, 10, 5);
        s.fontSize = 12.5;
        s.letterSpacing = 0.3;
        return s;
    }, parent);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

ResultBox::ResultBox(QWidget *parent)
    : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 8, 10, 8);
    m_label = new RegistryLabel(QString(), 11.5, RegistryLabel::Tone::Hint, this, true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    v->addWidget(m_label);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void ResultBox::setText(const QString &text)
{
    setTextIfChanged(m_label, text);
}

QString ResultBox::text() const
{
    return m_label->text();
}

void ResultBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme().border, 1));
    p.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path; the half-pixel inset keeps the whole stroke inside the
    // widget and on full pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

InstalledMark::InstalledMark(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(16, 16);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void InstalledMark::setInstalled(bool installed)
{
    if (m_installed == installed)
        return;
    m_installed = installed;
    update();
}

void InstalledMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves a 13 px circle in the 16 px widget, with room for the outer half of the 1.4 px ring.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (!m_installed) {
        p.setPen(QPen(theme().hint, 1.4));
        p.drawEllipse(r);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(StatusColor::green());
    p.drawEllipse(r);
    QPainterPath tick;
    // The tick is placed in fractions of the circle: 0.27 of 13 px plus the 1.5 px inset starts it
    // at about x = 5.
    tick.moveTo(r.left() + r.width() * 0.27, r.top() + r.height() * 0.52);
    tick.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.69);
    tick.lineTo(r.left() + r.width() * 0.74, r.top() + r.height() * 0.34);
    p.setPen(QPen(theme().white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// Skipping equal text avoids a needless layout pass when a reload changes nothing. A null label is
// ignored.
void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label && label->text() != text)
        label->setText(text);
}

QPlainTextEdit *growingText(QWidget *parent, int minLines, int maxLines, bool mono)
{
    auto *e = dec(new QPlainTextEdit(parent));
    e->setTabChangesFocus(true);
    if (mono)
        e->setFont(AppFonts::mono(12.5));
    auto fit = [e, minLines, maxLines] {
        // Blocks are paragraphs, so a long wrapped line counts once. With limits 2 and 4, one
        // paragraph gives 2 lines, three give 3 and nine give 4.
        const int lines = std::clamp(e->document()->blockCount(), minLines, maxLines);
        // Lines, the document's margins, the frame and the style sheet's padding of 5 px.
        const int h = e->fontMetrics().lineSpacing() * lines + 2 * int(e->document()->documentMargin()) +
                      2 * e->frameWidth() + 2 * 5 + 6;
        if (e->height() != h || e->minimumHeight() != h)
            e->setFixedHeight(h);
    };
    QObject::connect(e, &QPlainTextEdit::textChanged, e, fit);
    // Sets the first height, as textChanged has not fired yet.
    fit();
    return e;
}
