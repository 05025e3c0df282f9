/*
 * Builds the page's layout once and fills it separately. The constructor creates the labels
 * without fonts, records each point in m_points and ends with sync(), which sets the fonts, tints
 * and translated texts. Calling sync() again therefore picks up a new language, theme or model
 * error without rebuilding any widget. Nothing here listens for such changes, so the caller has to
 * make that call.
 */
#include "ui/setup/wizard/welcome_page.h"

#include "core/text/i18n.h"
#include "ui/kit/icons.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/setup/status/setup_labels.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/setup_texts.h"
#include "ui/kit/frame_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// An icon in a thin accent circle.
class PointIcon : public QWidget {
public:
    // The fixed 36 px square decides the icon's offset in paintEvent: an 18 px icon starts at (36
    // - 18) / 2 = 9 on both axes. Changing one size means changing the offset too.
    PointIcon(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(theme().accent, 0.7), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel in on each side, because a pen is centred on its path: the 1 px ring then
        // covers 0 to 1 and 35 to 36 and is not cut at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.drawPixmap(9, 9, Icons::pixmap(m_icon, theme().accent, 18, devicePixelRatioF()));
    }

private:
    QString m_icon;
};

} // namespace

WelcomePage::WelcomePage(SetupModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    head->addWidget(new LogoMark(52, false, this), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    col->addLayout(head);
    auto *ornamentRow = new QHBoxLayout;
    ornamentRow->addWidget(new Ornament(6, QColor(), 40, this));
    ornamentRow->addStretch(1);
    col->addLayout(ornamentRow);

    const QList<QPair<QString, QString>> points = {
        {QStringLiteral("groups"), QStringLiteral("What Velquora does")},
        {QStringLiteral("terminal"), QStringLiteral("What we will do together")},
        {QStringLiteral("vpn_key"), QStringLiteral("What you need")},
        {QStringLiteral("public"), QStringLiteral("No subscription?")},
    };
    for (const auto &[icon, title] : points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new PointIcon(icon, this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *t = new QLabel(this);
        t->setTextFormat(Qt::PlainText);
        auto *b = new SpacedLabel(QString(), 1.65, this);
        b->setTextFormat(Qt::PlainText);
        b->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(b);
        row->addLayout(texts, 1);
        col->addLayout(row);
        // The title is kept untranslated, since sync() passes it through ::tr on each run. The
        // position in the list counts as well: bodyOf() picks the body by it, so reordering the
        // points means reordering its cases.
        m_points.append({icon, title, t, b});
    }
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_error);
    // Takes up the spare height, so the rows above stay together at the top.
    col->addStretch(1);
    // Has to come last: sync() uses m_error and walks m_points, so the labels must all exist by
    // now.
    sync();
}

QStringList WelcomePage::pointIcons() const
{
    QStringList icons;
    for (const Point &p : m_points)
        icons.append(p.icon);
    return icons;
}

// The global ::tr is spelled out because a plain tr would find QObject::tr inside a member
// function. The fourth point, index 3, lands in default, so a fifth would repeat its text until it
// gets a case.
QString WelcomePage::bodyOf(int index) const
{
    switch (index) {
    case 0:
        return ::tr(QStringLiteral("It runs several AI agents as one team on your computer. Each agent is a command-line "
                                   "program (a \"CLI\") from its maker, signed in with your own account and plan."));
    case 1:
        return SetupTexts::togetherBody();
    case 2:
        return ::tr(QStringLiteral("An account for at least one AI: Claude, ChatGPT (for Codex), Google (for "
                                   "Antigravity), Qwen, Kimi, iFlow, CodeBuddy… — or simply an API key. One is enough "
                                   "to start; add others any time."));
    default:
        return ::tr(QStringLiteral("Skip the CLIs: Settings → Agents and models → Model providers lets agents run on an "
                                   "API key (DeepSeek, Qwen, Kimi, GLM, OpenAI-compatible…)."));
    }
}

void WelcomePage::sync()
{
    QFont title = AppFonts::title();
    setPixelSizeF(title, 24);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_title->setFont(title);
    m_title->setText(::tr(QStringLiteral("Welcome to Velquora")));
    m_subtitle->setFont(uiFont(13));
    tint(m_subtitle, theme().hint);
    m_subtitle->setText(::tr(QStringLiteral("About ten minutes to get your AI team ready")));
    QFont pointTitle = AppFonts::title();
    setPixelSizeF(pointTitle, 15);
    for (int i = 0; i < m_points.size(); ++i) {
        m_points[i].titleLabel->setFont(pointTitle);
        m_points[i].titleLabel->setText(::tr(m_points.at(i).title));
        m_points[i].bodyLabel->setFont(uiFont(13));
        tint(m_points[i].bodyLabel, withAlpha(theme().text, 0.8));
        m_points[i].bodyLabel->setText(bodyOf(i));
    }
    const auto &error = m_model->error();
    // An empty optional hides the label and clears its text, so an error that is gone leaves
    // nothing behind after the next sync().
    m_error->setVisible(bool(error));
    m_error->setFont(uiFont(12));
    tint(m_error, theme().error);
    m_error->setText(error ? ::tr(QStringLiteral("Cannot reach the local backend yet: {e}"), {{QStringLiteral("e"), *error}})
                           : QString());
}
