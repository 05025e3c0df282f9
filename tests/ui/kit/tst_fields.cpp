/*
 * Tests the form fields: the label row that changes its layout with the window width, the text
 * field with suggestions, the folder field and the role field. Pure rules such as the width limit
 * and the suggestion filter are checked as functions, then the widgets are driven by focus, keys,
 * clicks and calls. Changes are collected through callbacks, so the tests see both the text a
 * field holds and how often it reported one.
 */
#include "core/text/templates.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QtTest>

class TstFields : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The label stands beside the field from 640 upward, the limit included; at 639 it goes above.
  void fieldRowWidthRule_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside");
    QTest::newRow("640") << 640 << true;
    QTest::newRow("639") << 639 << false;
    QTest::newRow("1200") << 1200 << true;
  }
  void fieldRowWidthRule() {
    QFETCH(int, width);
    QFETCH(bool, beside);
    QCOMPARE(fieldRowBeside(width), beside);
    QWidget win;
    win.resize(width, 400);
    auto *row = new FieldRow(QStringLiteral("Session name"), new QLineEdit, QStringLiteral("help"), &win);
    win.show();
    QCOMPARE(row->labelBeside(), beside);
    if (beside)
      QCOMPARE(row->label()->width(), 150);
    // The rule follows the window as it is resized.
    win.resize(beside ? 639 : 640, 400);
    QCoreApplication::processEvents();
    QCOMPARE(row->labelBeside(), !beside);
  }

  // A dialog is a window of its own and may be narrower than the limit. The row has to measure the
  // main window, here 1000 wide, or its label would jump above the field.
  void fieldRowInDialogReadsTheMainWindow() {
    QWidget win;
    win.resize(1000, 700);
    win.show();
    FieldRow *row = nullptr;
    FormDialog *d = formDialog(
        &win,
        [&](FormDialog *) {
          row = new FieldRow(QStringLiteral("Name"), new QLineEdit);
          return row;
        },
        {}, QStringLiteral("OK"), QStringLiteral("T"));
    QCOMPARE(row->widthWindow(), &win);
    QVERIFY(row->labelBeside());
    d->cancel();
  }

  // The filter looks for the text anywhere, ignoring case, and keeps the list's order. A
  // suggestion equal to the text apart from case is dropped because it would add nothing: "O3"
  // gives an empty list.
  void suggestionMatches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("out");
    QTest::newRow("empty lists all") << "" << QStringList{"gpt-4o", "GPT-4o-mini", "claude-sonnet", "o3"};
    QTest::newRow("other case not offered, longer ones are") << "gpt-4o" << QStringList{"GPT-4o-mini"};
    QTest::newRow("contains") << "o" << QStringList{"gpt-4o", "GPT-4o-mini", "claude-sonnet", "o3"};
    QTest::newRow("none") << "zzz" << QStringList{};
    QTest::newRow("exact only") << "O3" << QStringList{};
  }
  void suggestionMatches() {
    QFETCH(QString, text);
    QFETCH(QStringList, out);
    // The :: reaches the free function, which this slot's own name hides.
    QCOMPARE(::suggestionMatches({"gpt-4o", "GPT-4o-mini", "claude-sonnet", "o3"}, text), out);
  }

  void suggestField_opensOnFocusAndPicks() {
    QWidget win;
    win.resize(600, 500);
    QStringList changes;
    auto *f = new SuggestField({QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini"), QStringLiteral("o3")},
                               QStringLiteral("Model"), [&](const QString &t) { changes.append(t); }, &win);
    auto *other = new QLineEdit(&win);
    f->setGeometry(20, 20, 300, 32);
    other->setGeometry(20, 300, 200, 30);
    win.show();
    // Only gives the window time to become active. Some platforms never activate it, so the result
    // is ignored and the focus check below decides.
    QVERIFY(QTest::qWaitForWindowActive(&win) || true);
    f->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    if (!f->lineEdit()->hasFocus())
      QSKIP("the platform gives no keyboard focus");
    QVERIFY(f->popup());
    QCOMPARE(f->shownSuggestions(), QStringList({"gpt-4o", "gpt-4o-mini", "o3"}));
    QTest::keyClicks(f->lineEdit(), QStringLiteral("mini"));
    QCOMPARE(f->shownSuggestions(), QStringList{QStringLiteral("gpt-4o-mini")});
    QCOMPARE(changes.last(), QStringLiteral("mini"));
    // Rows are looked up in the open popup after typing, as the list has just been narrowed to
    // one.
    auto rows = f->popup()->findChildren<GlassDropdownItemWidget *>();
    QCOMPARE(rows.size(), 1);
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    QCOMPARE(f->text(), QStringLiteral("gpt-4o-mini"));
    QCOMPARE(changes.last(), QStringLiteral("gpt-4o-mini"));
    // The cursor goes to the end of the picked text, which has 11 characters, so typing continues
    // there.
    QCOMPARE(f->lineEdit()->cursorPosition(), 11);
    QVERIFY(!f->popup());
    other->setFocus();
    // Losing the focus after a pick must not bring the list back.
    QCoreApplication::processEvents();
    QVERIFY(!f->popup());
  }

  // The picker is passed in as a function, so no real folder dialog opens. A remote field has no
  // choose button, and its path has to be typed.
  void dirField_localAndRemote() {
    DirField remote(false);
    QVERIFY(!remote.chooseButton());
    QCOMPARE(remote.lineEdit()->placeholderText(), QStringLiteral("/absolute/path/to/project (created if missing)"));
    int changes = 0;
    std::optional<QString> answer = QStringLiteral("/home/me/project");
    DirField local(true, [&] { ++changes; }, [&](QWidget *) { return answer; });
    QVERIFY(local.chooseButton());
    QTest::mouseClick(local.chooseButton(), Qt::LeftButton);
    QCOMPARE(local.lineEdit()->text(), QStringLiteral("/home/me/project"));
    QCOMPARE(changes, 1);
    // An empty answer means cancelled: the old path stays and no change is reported.
    answer.reset();  // cancelled picker: nothing changes
    local.choose();
    QCOMPARE(local.lineEdit()->text(), QStringLiteral("/home/me/project"));
    QCOMPARE(changes, 1);
  }

  void dirField_pickerOutlivedByForm() {
    int changes = 0;
    // A real picker blocks inside choose(), and its owner can be deleted meanwhile. Deleting the
    // field from within the picker plays this through.
    QPointer<DirField> f = new DirField(true, [&] { ++changes; }, [](QWidget *w) -> std::optional<QString> {
      delete w;  // the form closed while the picker was open
      return QStringLiteral("/x");
    });
    f->choose();  // must not touch the deleted field
    // The field is gone and the answer went nowhere: a field that wrote it anyway would have
    // told of a change (and touched freed memory, which only a sanitizer sees).
    QVERIFY(!f);
    QCOMPARE(changes, 0);
  }

  // Two labels are found below the returned widget, the title and the trailing one, so the
  // trailing widget is now its child and is freed with it.
  void sectionLabel_uppercaseAndTrailing() {
    auto *t = new QLabel(QStringLiteral("x"));
    std::unique_ptr<QWidget> w(sectionLabel(QStringLiteral("Agents"), {t}));
    const auto labels = w->findChildren<QLabel *>();
    QVERIFY(labels.size() == 2);
    QCOMPARE(labels.first()->text(), QStringLiteral("AGENTS"));
  }

  // A known role shows the picker, any other text shows a line to type in, and an empty role
  // counts as not chosen yet.
  void roleField_modes() {
    RoleField preset(QStringLiteral("Tech Lead"));
    QVERIFY(!preset.typing());
    QVERIFY(preset.pick());
    QVERIFY(preset.pick()->hasSelection());
    // The list: every preset in table order with its reviewer mark, dividers before the first
    // software role and before "Custom role…".
    preset.resize(400, 40);
    DropdownMenu *menu = preset.pick()->button()->showDropdown();
    QVERIFY(menu);
    const auto rows = menu->rows();
    // One row more than there are presets, for "Custom role…" at the end.
    QCOMPARE(rows.size(), rolePresets().size() + 1);
    QCOMPARE(rows.last()->item().label, QStringLiteral("Custom role…"));
    QVERIFY(rows.last()->item().divider);
    int dividers = 0, firstSoftware = -1;
    for (int i = 0; i < rolePresets().size(); ++i) {
      const RolePreset &p = rolePresets().at(i);
      if (firstSoftware < 0 && p.category == QLatin1String("software"))
        firstSoftware = i;
      // Compared by its ending, so text in front of the role's name does not matter here.
      QVERIFY(rows.at(i)->item().label.endsWith(p.name + (p.isReviewer ? QStringLiteral("  (reviewer)") : QString())));
      dividers += rows.at(i)->item().divider ? 1 : 0;
      QCOMPARE(rows.at(i)->selected(), p.name == QLatin1String("Tech Lead"));
    }
    // Only the preset rows are counted in the loop; the divider of the custom row was checked
    // separately above.
    QCOMPARE(dividers, 1);
    QVERIFY(rows.at(firstSoftware)->item().divider);
    menu->dismiss();
    RoleField free(QStringLiteral("Pirate"));
    QVERIFY(free.typing());
    QVERIFY(free.lineEdit());
    // Braces are needed: with round brackets this line would declare a function instead of a
    // field.
    RoleField empty{QString()};
    QVERIFY(!empty.typing());
    QCOMPARE(empty.pick()->buttonText(), QStringLiteral("Role"));
    QStringList changes;
    RoleField f(QStringLiteral("tech lead"), [&](const QString &t) { changes.append(t); });
    // The marker is a command and not a role. It switches to typing, keeps the current text and
    // reports no change.
    f.choose(RoleField::customMarker());
    QVERIFY(f.typing());
    QCOMPARE(f.lineEdit()->text(), QStringLiteral("tech lead"));
    QVERIFY(changes.isEmpty());
    f.showPresets();
    QVERIFY(!f.typing());
    // Choosing a preset writes its name and reports it; the picker stays in list mode.
    const QString name = rolePresets().first().name;
    f.choose(name);
    QCOMPARE(f.text(), name);
    // One report for the whole sequence: switching between the modes is silent, only the chosen
    // preset counts.
    QCOMPARE(changes, QStringList{name});
    QVERIFY(f.pick()->hasSelection());
  }
};

QTEST_MAIN(TstFields)
#include "tst_fields.moc"
