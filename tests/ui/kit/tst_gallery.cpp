// Renders every piece of the kit to PNG files under the build tree, in the light and the dark
// theme, so that a person can look at the kit without running the application. It is a test as
// well: every picture must show something drawn, and each dark picture must be darker than its
// light twin (a control that ignores the theme, or a theme switch that does not reach the kit,
// fails here).

#include "ui/kit/anim.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// Mixes Chinese, English and emoji, and puts file names in prose, code spans, a fence, an indented
// block and a table. The text is UTF-8, so it has to be read with QString::fromUtf8.
const char *kMarkdown = R"(# 团队周报 Weekly report

The **reviewer** approved _three_ changes; ~~one~~ was sent back. See docs/setup.md:12 and `src/main.cpp`,
or the [project site](https://example.org/velquora). A soft break follows
right here.

## 要点

1. 重构了 `ApiClient` 的超时处理
2. Added tests for **file links**
3. 修复 README.md 里的链接

- nested list:
  - 第一项 with `code`
  - second item
- [x] done task
- [ ] open task

> 引用：先测试，再合并。
> A quote spanning two lines.

```cpp
int main() {
  return run("config.yaml"); // 注释
}
```

    indented code keeps notes.md as it is

| 文件 File | 状态 |
|---|---|
| core/api.cpp | ✅ merged |
| ui/chat.cpp | 🔄 review |

![architecture diagram](https://example.org/arch.png) and raw <b>html</b> stay text.

---
Done 完成 🎉
)";

// The environment variable wins; otherwise the pictures go to a gallery folder under the working
// directory. mkpath also creates missing parents and accepts a folder that already exists.
QString outDir() {
  QString d = qEnvironmentVariable("VELQUORA_GALLERY_DIR");
  if (d.isEmpty())
    d = QDir::currentPath() + QStringLiteral("/gallery");
  QDir().mkpath(d);
  return d;
}

// The colour is read from the theme once, here, so a caption must be built after the theme is set.
// It has no parent until a layout adopts it.
QWidget *caption(const QString &text) {
  auto *l = new QLabel(text);
  QFont f = uiFont(11, 700, 0.6);
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, theme().hint);
  l->setPalette(p);
  return l;
}

// The returned widget has no parent either; the layout it is added to takes it over.
QWidget *row(const QList<QWidget *> &items) {
  auto *w = new QWidget;
  auto *f = new FlowLayout(w, 10, 8);
  for (QWidget *i : items)
    f->addWidget(i);
  return w;
}

// Paints every button style in every state.
class ButtonSheet : public QWidget {
public:
  // Fits the grid drawn below: the last column ends at 140 + 4 * 135 + 130 = 810 and the last row
  // at 36 + 5 * 48 + 44 = 320, which leaves 10 pixels each way. A further style or state needs a
  // larger sheet.
  ButtonSheet() { setFixedSize(820, 330); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
    const QColor acc = themeIsDark() ? theme().accent : theme().primary;
    const QList<std::pair<QString, ButtonStyle>> styles = {
        {QStringLiteral("text"), AppButtons::text(acc)},
        {QStringLiteral("outlined"), AppButtons::outlined(acc)},
        {QStringLiteral("outlinedColored"), *AppButtons::outlinedColored(StatusColor::teal())},
        {QStringLiteral("filled"), AppButtons::filled(theme().primary)},
        {QStringLiteral("filled danger"), AppButtons::filled(theme().error)},
        {QStringLiteral("send"), AppButtons::sendButton(themeIsDark())},
    };
    // The busy entry has the same flags as normal, because busy is a separate argument of
    // AppButton::paint.
    const QList<std::pair<QString, ButtonState>> states = {
        {QStringLiteral("normal"), {}},
        {QStringLiteral("hovered"), {true, false, false, false}},
        {QStringLiteral("pressed"), {true, true, false, false}},
        {QStringLiteral("disabled"), {false, false, false, true}},
        {QStringLiteral("busy"), {}},
    };
    p.setFont(uiFont(11, 700, 0.6));
    p.setPen(theme().hint);
    for (int c = 0; c < states.size(); ++c)
      p.drawText(QRectF(140 + c * 135, 8, 130, 20), Qt::AlignCenter, states[c].first.toUpper());
    for (int r = 0; r < styles.size(); ++r) {
      p.setFont(uiFont(11, 700, 0.6));
      p.setPen(theme().hint);
      p.drawText(QRectF(10, 36 + r * 48, 125, 40), Qt::AlignVCenter, styles[r].first.toUpper());
      for (int c = 0; c < states.size(); ++c) {
        // The send style gets a fixed square and an icon with no text; the others are measured
        // around the word Save.
        const bool send = styles[r].second.kind == ButtonStyle::Kind::Send;
        const QSize s = send ? QSize(44, 44) : AppButton::sizeFor(styles[r].second, QStringLiteral("Save"), false);
        // Centres the button in a cell 130 wide and 44 high. The 44 pixel send button in the first
        // column lands at x = 140 + 43 = 183 and y = 36 + 5 * 48 = 276.
        const QRectF box(140 + c * 135 + (130 - s.width()) / 2.0, 36 + r * 48 + (44 - s.height()) / 2.0, s.width(),
                         s.height());
        // c == 4 is the position of busy in the states list, so reordering that list means
        // changing this index too.
        AppButton::paint(p, box, styles[r].second, states[c].second, send ? QString() : QStringLiteral("Save"),
                         send ? QStringLiteral("send") : QString(), c == 4, 0.15);
      }
    }
  }
};

// Builds a new sheet with no parent, which the caller must own; deleting it deletes the controls.
// Call it after the theme is set, since the captions take their colour while being built.
QWidget *controlsSheet() {
  auto *w = new QWidget;
  // Without its own background the sheet would fail the corner pixel check in render. The margins
  // below keep every control away from that corner.
  w->setAutoFillBackground(true);
  w->setFixedWidth(860);
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(8);
  v->addWidget(caption(QStringLiteral("BADGES")));
  v->addWidget(row({new PillBadge(QStringLiteral("working"), StatusColor::blue()),
                    new PillBadge(QStringLiteral("3 open"), StatusColor::amber(), QStringLiteral("tip"), [] {}),
                    new PillBadge(QStringLiteral("失败"), StatusColor::red()), taskBadge(QStringLiteral("working")),
                    taskBadge(QStringLiteral("done_pending_review")), taskBadge(QStringLiteral("approved")),
                    taskBadge(QStringLiteral("addressing_feedback")), taskBadge(QStringLiteral("idle")),
                    connBadge(QStringLiteral("connected")), connBadge(std::nullopt)}));
  v->addWidget(caption(QStringLiteral("AVATARS, DOTS, ORNAMENTS")));
  v->addWidget(row({Avatar::slot(QStringLiteral("Tech Lead"), 0, std::nullopt, 32, StatusColor::green()),
                    Avatar::slot(QStringLiteral("codex-reviewer"), 1, QStringLiteral("codex")),
                    Avatar::slot(QStringLiteral("Gemini"), 2, QStringLiteral("gemini"), 40),
                    Avatar::slot(QStringLiteral("研究员"), 3, QStringLiteral("api"), 40, StatusColor::amber()),
                    Avatar::slot(QStringLiteral("🦊 fox"), 4, QStringLiteral("custom")), new HumanAvatar,
                    new Dot(StatusColor::green(), 8), new Dot(StatusColor::red(), 10), new Ornament(5),
                    new Ornament(5, {}, 22)}));
  v->addWidget(caption(QStringLiteral("USAGE BARS 30 · 85 · 97 · 140")));
  auto *bars = new QWidget;
  auto *bl = new QVBoxLayout(bars);
  // The right margin keeps the bars short: 860 less 48 for the sheet's margins and 400 here leaves
  // 412 pixels.
  bl->setContentsMargins(0, 0, 400, 0);
  // The last value lies above 100, to show how a bar draws an overrun.
  for (double pct : {30.0, 85.0, 97.0, 140.0})
    bl->addWidget(new UsageBar(pct));
  v->addWidget(bars);
  v->addWidget(caption(QStringLiteral("PICK, PRESSABLE, HOVER INK")));
  auto *pick = new Pick(QStringLiteral("b"),
                        {{QStringLiteral("a"), QStringLiteral("Everyone")}, {QStringLiteral("b"), QStringLiteral("Tech Lead · 技术负责人")}},
                        [](const QVariant &) {});
  pick->setMinimumWidth(220);
  auto *hint = new Pick(QVariant(), {{1, QStringLiteral("One")}}, [](const QVariant &) {}, QStringLiteral("Role"));
  hint->setMinimumWidth(160);
  auto *label = new QLabel(QStringLiteral("Pressable row"));
  v->addWidget(row({boxed(pick), boxed(hint), new Pressable(label, [] {}),
                    new HoverInk(new QLabel(QStringLiteral("hover ink")), [] {})}));
  v->addWidget(caption(QStringLiteral("CHECK BOXES")));
  auto *ticked = new QCheckBox(QStringLiteral("Ticked"));
  ticked->setChecked(true);
  auto *off = new QCheckBox(QStringLiteral("Disabled"));
  off->setEnabled(false);
  v->addWidget(row({new QCheckBox(QStringLiteral("Unticked 未选")), ticked, off}));
  auto *body = new QLabel(QStringLiteral("Card body: the slot's plan, 计划 and notes."));
  body->setWordWrap(true);
  v->addWidget(new CardBox(QStringLiteral("Plan 计划"), new PillBadge(QStringLiteral("2/5"), StatusColor::teal()), body));
  v->addWidget(new MonoBlock(QStringLiteral("$ bun dashboard/server.ts --port 7900\nlistening on 127.0.0.1:7900 ✓")));
  auto *note = new EmptyNote(QStringLiteral("No reviews yet. 暂无评审。"));
  note->setMinimumHeight(150);
  v->addWidget(note);
  return w;
}

// The mean lightness of a picture, 0 (black) to 255.
double meanLightness(const QImage &img) {
  // Reads every second pixel in both directions, about a quarter of the picture. The sum is 64
  // bits wide so that a large picture cannot overflow it.
  qint64 sum = 0;
  qint64 count = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      // This is HSL lightness, midway between the strongest and the weakest channel, so pure red
      // counts about 127 rather than its perceived brightness.
      sum += img.pixelColor(x, y).lightness();
      ++count;
    }
  // A picture without pixels gives 0 instead of a division by zero.
  return count ? double(sum) / double(count) : 0.0;
}

// Counts distinct colours on a grid of every third pixel. A blank picture has one colour, while
// smoothed text and borders add many shades, so at least 13 are asked for.
bool looksDrawn(const QImage &img) {
  QSet<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      colours.insert(img.pixel(x, y));
  return colours.size() > 12;
}

} // namespace

// Both theme passes store their pictures in m_shots, and dark() compares the pairs. Qt Test runs
// slots in the order they are declared, so light() normally fills its half first.
class TstGallery : public QObject {
  Q_OBJECT

  void save(const QImage &img, const QString &name) {
    // A failed check below leaves only save, so render goes on to its next picture. The failed one
    // never enters m_shots and is therefore also missed in the comparison in dark().
    const QString path = outDir() + QLatin1Char('/') + name;
    QVERIFY2(!img.isNull(), qPrintable(name));
    QVERIFY2(looksDrawn(img), qPrintable(name + QStringLiteral(" looks empty")));
    QVERIFY2(img.save(path), qPrintable(path));
    QVERIFY(QFileInfo(path).size() > 1000);
    m_shots.insert(name, img);
  }

  // Keyed by file name, such as buttons-dark.png; the ending tells the theme.
  QHash<QString, QImage> m_shots;

  // Draws seven pictures in one theme. The theme is set before any widget exists, because some
  // colours are read during construction. Each block has its own window, which is gone before the
  // next block starts.
  void render(bool dark) {
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");

    {
      std::unique_ptr<QWidget> sheet(controlsSheet());
      sheet->show();
      sheet->adjustSize();
      // Brings running animations to their end, so that the picture does not depend on when it is
      // taken.
      AnimationClock::instance().finishAll();
      const QImage img = sheet->grab().toImage();
      // Pixel (2, 2) lies inside the sheet's margins, so it shows bare background and proves that
      // the theme's surface colour arrived. A mismatch leaves render at once, and the remaining
      // pictures are not made.
      QCOMPARE(img.pixelColor(2, 2).rgb(), theme().surface.rgb());
      save(img, QStringLiteral("controls") + suffix);
    }
    {
      ButtonSheet sheet;
      sheet.show();
      save(sheet.grab().toImage(), QStringLiteral("buttons") + suffix);
    }
    {
      QWidget win;
      win.setAutoFillBackground(true);
      win.resize(620, 420);
      auto *pick = new Pick(2,
                            {{1, QStringLiteral("Everyone")}, {2, QStringLiteral("Tech Lead")},
                             {3, QStringLiteral("研究员 · Researcher")}, {4, QStringLiteral("Custom role…")}},
                            [](const QVariant &) {}, {}, {QVariant(4)});
      auto *box = boxed(pick, &win);
      box->setGeometry(30, 30, 240, 40);
      auto *more = new GlassDropdownButton(&win);
      more->setGeometry(540, 30, 36, 36);
      more->setItems({{1, QStringLiteral("Rename"), QStringLiteral("check"), {}, true, false},
                      {2, QStringLiteral("Export"), {}, {}, false, false},
                      {3, QStringLiteral("Delete session"), QStringLiteral("close"), StatusColor::red(), true, true}});
      win.show();
      pick->button()->showDropdown();
      AnimationClock::instance().finishAll();
      save(win.grab().toImage(), QStringLiteral("dropdown-pick") + suffix);
      // Removes the open list of the pick, the first overlay entry, so that it does not show in
      // the menu's picture. deleteLater alone is not enough: no event loop runs at this point, so
      // the deferred deletion has to be sent by hand on the next line.
      OverlayLayer::of(&win)->entries().first()->deleteLater();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      more->showDropdown();
      AnimationClock::instance().finishAll();
      save(win.grab().toImage(), QStringLiteral("dropdown-menu") + suffix);
    }
    {
      QWidget win;
      win.setAutoFillBackground(true);
      win.resize(1000, 760);
      win.show();
      FormOptions o;
      o.sub = QStringLiteral("session-7f3a");
      FormDialog *d = formDialog(
          &win,
          [](FormDialog *) {
            auto *w = new QWidget;
            auto *v = new QVBoxLayout(w);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(0);
            v->addWidget(sectionLabel(QStringLiteral("Agent"), {new PillBadge(QStringLiteral("claude"), StatusColor::blue())}));
            auto *name = dec(new QLineEdit, QStringLiteral("e.g. Researcher"));
            name->setText(QStringLiteral("研究员 Ada"));
            v->addWidget(new FieldRow(QStringLiteral("Name"), name));
            v->addWidget(new FieldRow(QStringLiteral("Model"),
                                      new SuggestField({QStringLiteral("gpt-4o")}, QStringLiteral("Model name"))));
            v->addWidget(new FieldRow(QStringLiteral("Role"), new RoleField(QString())));
            v->addWidget(new FieldRow(QStringLiteral("Project directory"), new DirField(true),
                                      QStringLiteral("Created if missing.")));
            return w;
          },
          [](FormReply r) { r.reject(QStringLiteral("Exception: Pick which CLI to run (Manage CLIs…)")); },
          QStringLiteral("Launch Agent"), QStringLiteral("Add agent"), o);
      // The reply callback above rejects at once, so the error is already showing when submit
      // returns and nothing has to be awaited.
      d->submit();
      QVERIFY(d->errorShown());
      // Sized only after the error has appeared, so that the size hint can take its text into
      // account.
      d->resize(d->sizeHint());
      save(d->grab().toImage(), QStringLiteral("form-error") + suffix);
      d->finish(QDialog::Rejected);
      ConfirmOptions co;
      co.danger = true;
      co.sid = QStringLiteral("session-7f3a");
      // Nothing is typed into the dialog, so the picture shows it before the name has been
      // confirmed.
      co.typeToConfirm = QStringLiteral("session-7f3a");
      ConfirmDialog *c = confirmDialog(&win, QStringLiteral("Delete"),
                                       QStringLiteral("The session and its history are removed. 此操作不可撤销。"),
                                       QStringLiteral("Delete session?"), co);
      c->resize(c->sizeHint());
      save(c->grab().toImage(), QStringLiteral("confirm") + suffix);
      c->finish(QDialog::Rejected);
      // Carries out deletions still pending from the two dialogs while their parent window exists.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
      // Lives on the stack and is declared before page, so page is destroyed first. It has to be
      // detached at the end of this block.
      RichMd md(QString::fromUtf8(kMarkdown), nullptr, true, 13.5);
      QWidget page;
      page.setAutoFillBackground(true);
      auto *l = new QVBoxLayout(&page);
      l->setContentsMargins(24, 20, 24, 20);
      l->addWidget(&md);
      page.resize(640, 200);
      page.show();
      // The wrapped text decides the height, so the layout is asked what it needs at 640 pixels,
      // margins included. The first height of 200 is only provisional.
      page.resize(640, l->totalHeightForWidth(640));
      save(page.grab().toImage(), QStringLiteral("markdown") + suffix);
      // Adding md to the layout made it a child of page. Left there, it would be deleted by page's
      // destructor although it is a stack object.
      l->removeWidget(&md);
      md.setParent(nullptr);
    }
  }

private Q_SLOTS:
  // Runs once before the other slots, so the fonts are in place before any text is measured or
  // drawn.
  void initTestCase() { AppFonts::loadAvailableFonts(); AppFonts::use(std::nullopt); }
  void light() { render(false); }
  void dark() {
    if (m_shots.isEmpty())
      render(false); // run alone: the light pictures to compare with
    render(true);
    int compared = 0;
    // The hash has no fixed order, so pairs are found by name and not by position.
    for (auto it = m_shots.cbegin(); it != m_shots.cend(); ++it) {
      if (!it.key().endsWith(QLatin1String("-dark.png")))
        continue;
      // "-dark.png" has nine characters: buttons-dark.png is cut to buttons and becomes
      // buttons-light.png.
      const QString lightName = it.key().chopped(9) + QStringLiteral("-light.png");
      QVERIFY2(m_shots.contains(lightName), qPrintable(lightName));
      const double dark = meanLightness(it.value());
      const double light = meanLightness(m_shots.value(lightName));
      // The gap must exceed 40 of 255 steps: against a light mean of 200, the dark mean has to be
      // below 160. A small difference, such as text colour alone, should not pass.
      QVERIFY2(dark + 40 < light, qPrintable(QStringLiteral("%1: dark %2 against light %3").arg(it.key()).arg(dark).arg(light)));
      ++compared;
    }
    // The number of pictures render makes for one theme. It must change when a picture is added or
    // removed, and it keeps the loop from passing with nothing compared.
    QCOMPARE(compared, 7);
  }

  // An unticked box stands out from the surface around it in both themes: its border reaches
  // at least 3:1 against the surface, as a control's outline should.
  void uncheckedBoxIsVisible_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  // Draws a real check box, finds its indicator through the style, and keeps the best contrast
  // with the surface among the sampled pixels. One pixel that reaches the limit is enough.
  void uncheckedBoxIsVisible() {
    QFETCH(bool, dark);
    ThemeManager::instance().setDark(dark);
    QWidget page;
    page.setAutoFillBackground(true);
    auto *l = new QVBoxLayout(&page);
    auto *box = new QCheckBox(QStringLiteral("Unticked"), &page);
    l->addWidget(box);
    page.resize(200, 60);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage img = page.grab().toImage();
    QStyleOptionButton opt;
    // Copies the box's size, state and font into the option, from which the style works out the
    // indicator's place. The result is relative to the box, so it is then moved by the box's
    // position to match the page's picture.
    opt.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).translated(box->pos());
    QVERIFY(!indicator.isEmpty());
    const double surface = relativeLuminance(theme().surface);
    // 1.0 is the ratio of two equal colours, the lowest possible.
    double best = 1.0;
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
      // The top two rows look for the upper border, even if it starts one pixel in; the middle row
      // crosses the left and right borders.
      for (int y : {indicator.top(), indicator.top() + 1, indicator.center().y()}) {
        // The picture is in device pixels and the rectangle in logical ones: at a ratio of 2, x =
        // 10 is read at 20.
        const double lum = relativeLuminance(img.pixelColor(x * img.devicePixelRatio(), y * img.devicePixelRatio()));
        // The WCAG contrast ratio, with the lighter value on top so that it works in both themes.
        // Black on white gives 1.05 / 0.05 = 21; on a white surface, 3 needs a luminance of 0.30
        // or less, as 1.05 / 0.35 = 3.
        const double ratio = (qMax(lum, surface) + 0.05) / (qMin(lum, surface) + 0.05);
        best = qMax(best, ratio);
      }
    }
    QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("best border contrast %1").arg(best)));
    ThemeManager::instance().setDark(false);
  }
  // Restores the light theme even when a failed check left a test before its own reset.
  void cleanupTestCase() { ThemeManager::instance().setDark(false); }
};

QTEST_MAIN(TstGallery)
#include "tst_gallery.moc"
