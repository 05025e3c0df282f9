// The kit with the keyboard alone: menus and dialogs give the focus back when they close and
// keep Tab inside while open; the painted tap controls take the focus and act on Enter/Space.
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QList<GlassDropdownItem> threeItems()
{
    QList<GlassDropdownItem> items;
    for (int i = 0; i < 3; ++i) {
        GlassDropdownItem it;
        it.value = i;
        it.label = QStringLiteral("Entry %1").arg(i);
        items.append(it);
    }
    return items;
}

void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), mods);
}

} // namespace

class TstKeyboard : public QObject {
    Q_OBJECT
    QWidget *m_win = nullptr;
    QLineEdit *m_field = nullptr;
    GlassDropdownButton *m_menuButton = nullptr;
    QPushButton *m_after = nullptr;
    QVariant m_chosen;
    int m_afterClicks = 0;

private Q_SLOTS:
    void init()
    {
        m_win = new QWidget;
        m_win->resize(700, 500);
        auto *col = new QVBoxLayout(m_win);
        m_field = new QLineEdit(m_win);
        col->addWidget(m_field);
        m_menuButton = new GlassDropdownButton(m_win);
        m_menuButton->setItems(threeItems());
        m_menuButton->setHasValue(false);
        m_chosen = QVariant();
        m_menuButton->setOnChanged([this](const QVariant &v) { m_chosen = v; });
        col->addWidget(m_menuButton);
        m_after = new QPushButton(QStringLiteral("after"), m_win);
        m_afterClicks = 0;
        connect(m_after, &QPushButton::clicked, this, [this] { ++m_afterClicks; });
        col->addWidget(m_after);
        m_win->show();
        m_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_win));
        m_field->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), m_field);
    }

    void cleanup()
    {
        delete m_win;
        m_win = nullptr;
        flush();
    }

    // Escape and a chosen entry both put the focus back on the field that had it.
    void menuGivesFocusBack_data()
    {
        QTest::addColumn<int>("closeKey");
        QTest::addColumn<QVariant>("chosen");
        QTest::newRow("escape") << int(Qt::Key_Escape) << QVariant();
        QTest::newRow("enter chooses") << int(Qt::Key_Return) << QVariant(0);
        QTest::newRow("space chooses") << int(Qt::Key_Space) << QVariant(0);
    }
    void menuGivesFocusBack()
    {
        QFETCH(int, closeKey);
        QFETCH(QVariant, chosen);
        QPointer<DropdownMenu> menu = m_menuButton->showDropdown();
        QVERIFY(menu);
        QVERIFY(menu->isAncestorOf(QApplication::focusWidget()));
        press(closeKey);
        QCOMPARE(m_chosen, chosen);
        QCOMPARE(QApplication::focusWidget(), m_field);
        // Its closing glide ends and it goes: the focus stays where it was given back.
        QTRY_VERIFY(!menu);
        flush();
        QCOMPARE(QApplication::focusWidget(), m_field);
    }

    // A menu opened from its own trigger by the keyboard hands the focus back to the trigger.
    void keyboardOpenedMenuReturnsToTrigger()
    {
        m_menuButton->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QVERIFY(m_menuButton->openMenu());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(m_chosen, QVariant(1));
        QCOMPARE(QApplication::focusWidget(), m_menuButton);
    }

    // Tab and Shift+Tab walk the entries and never reach the controls under the menu.
    void tabStaysInsideMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("tab") << int(Qt::Key_Tab);
        QTest::newRow("shift tab") << int(Qt::Key_Backtab);
    }
    void tabStaysInsideMenu()
    {
        QFETCH(int, key);
        DropdownMenu *menu = m_menuButton->showDropdown();
        QVERIFY(menu);
        QSet<QWidget *> seen;
        for (int i = 0; i < 7; ++i) {
            press(key);
            QWidget *f = QApplication::focusWidget();
            QVERIFY2(menu->isAncestorOf(f), qPrintable(f ? f->metaObject()->className() : QStringLiteral("none")));
            seen.insert(f);
        }
        QCOMPARE(seen.size(), 3);   // every entry, in a cycle
        press(Qt::Key_Space);
        QCOMPARE(m_afterClicks, 0);
        QVERIFY(m_chosen.isValid());
    }

    // A dialog hands the focus back to the field when it closes; while it is open Tab never
    // reaches the window's controls under its barrier.
    void dialogGivesFocusBackAndKeepsTab_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void dialogGivesFocusBackAndKeepsTab()
    {
        QFETCH(bool, confirm);
        std::optional<bool> result;
        ConfirmDialog *d = confirmDialog(m_field, QStringLiteral("Go"), QStringLiteral("Body"), QStringLiteral("Title"),
                                         {}, [&result](bool yes) { result = yes; });
        QVERIFY(d);
        // The dialog is a window of its own: it takes the keyboard once it is the active one.
        QTRY_VERIFY(d->isActiveWindow());
        for (int i = 0; i < 6; ++i) {
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            QTest::keyClick(f, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY2(!now || now == d->barrier() || d->isAncestorOf(now),
                     qPrintable(now ? now->objectName() + QLatin1Char(' ') + now->metaObject()->className() : QString()));
        }
        QCOMPARE(m_afterClicks, 0);
        if (confirm)
            d->confirmButton->click();
        else
            d->cancelButton->click();
        QCOMPARE(result, std::optional<bool>(confirm));
        flush();
        QCOMPARE(QApplication::focusWidget(), m_field);
    }

    // The painted tap controls take the keyboard focus and act on Enter and Space.
    void tapControlsActOnKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        for (const char *kind : {"HoverInk", "PillBadge", "Pressable", "FilledButton", "TextButton"}) {
            QTest::addRow("%s enter", kind) << QString::fromLatin1(kind) << int(Qt::Key_Return);
            QTest::addRow("%s space", kind) << QString::fromLatin1(kind) << int(Qt::Key_Space);
        }
    }
    void tapControlsActOnKeys()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        int taps = 0;
        auto tap = [&taps] { ++taps; };
        QWidget *control = nullptr;
        if (kind == QLatin1String("HoverInk"))
            control = new HoverInk(new QLabel(QStringLiteral("ink")), tap, 6, m_win);
        else if (kind == QLatin1String("PillBadge"))
            control = new PillBadge(QStringLiteral("badge"), QColor(Qt::darkGreen), {}, tap, m_win);
        else if (kind.endsWith(QLatin1String("Button"))) {
            const bool filled = kind == QLatin1String("FilledButton");
            auto *b = new AppButton(QStringLiteral("Begin"), [filled] { return filled ? AppButtons::themeFilled() : AppButtons::themeText(); },
                                    m_win);
            connect(b, &QAbstractButton::clicked, this, tap);
            control = b;
        } else
            control = new Pressable(new QLabel(QStringLiteral("row")), tap, {8, 4, 8, 4}, 6, m_win);
        m_win->layout()->addWidget(control);
        control->show();
        QVERIFY(control->focusPolicy() & Qt::TabFocus);
        // Reached by Tab from the widget before it.
        m_after->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        press(key);
        QCOMPARE(taps, 1);
        // A button reached by the keyboard shows a ring, a filled one too; a click shows none.
        if (auto *b = qobject_cast<AppButton *>(control)) {
            QVERIFY(b->showsFocusRing());
            const QImage ringed = b->grab().toImage();
            m_after->setFocus(Qt::OtherFocusReason);
            b->setFocus(Qt::MouseFocusReason);
            QVERIFY(!b->showsFocusRing());
            QVERIFY(ringed != b->grab().toImage());
        }
    }

    // Without an action there is nothing to reach: no focus stop.
    void tapControlsWithoutActionTakeNoFocus()
    {
        HoverInk ink(new QLabel(QStringLiteral("x")));
        PillBadge badge(QStringLiteral("b"), QColor(Qt::gray));
        QCOMPARE(ink.focusPolicy(), Qt::NoFocus);
        QCOMPARE(badge.focusPolicy(), Qt::NoFocus);
    }

    // A Pick opens its menu from the keyboard and a choice made with the keys reaches it.
    void pickWorksWithKeys()
    {
        QVariant picked;
        auto *pick = new Pick(QVariant(), {{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}},
                              [&picked](const QVariant &v) { picked = v; }, QStringLiteral("Choose"), {}, {}, m_win);
        m_win->layout()->addWidget(pick);
        pick->show();
        pick->button()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QVERIFY(pick->button()->openMenu());
        press(Qt::Key_Down);
        press(Qt::Key_Space);
        QCOMPARE(picked, QVariant(2));
        QCOMPARE(QApplication::focusWidget(), pick->button());
    }

    // A push that disables the focused control leaves the focus on the stable container
    // instead of handing it to the next control in tab order.
    void disablingKeepsFocusOffNeighbours()
    {
        auto *box = new QWidget(m_win);
        auto *row = new QVBoxLayout(box);
        auto *first = new QPushButton(QStringLiteral("first"), box);
        auto *second = new QPushButton(QStringLiteral("second"), box);
        row->addWidget(first);
        row->addWidget(second);
        m_win->layout()->addWidget(box);
        box->show();
        first->setFocus(Qt::TabFocusReason);
        setEnabledKeepingFocus(first, false, box);
        QCOMPARE(QApplication::focusWidget(), box);
        // Qt's own choice, for comparison: the next control in the chain.
        second->setFocus(Qt::TabFocusReason);
        second->setEnabled(false);
        QVERIFY(QApplication::focusWidget() != box);
    }

    // Enabled again, a control takes back the focus it parked, unless the focus moved on or the
    // keeper is a control the person may be typing in.
    void focusComesBackWhenEnabledAgain_data()
    {
        QTest::addColumn<QString>("keeperKind"); // "box" or "field"
        QTest::addColumn<bool>("moveMeanwhile");
        QTest::addColumn<bool>("disableTheBox"); // the control's container goes off, not the control
        QTest::addColumn<QString>("focusAfter");  // "control", "keeper" or "other"
        QTest::newRow("parked on a container") << "box" << false << false << "control";
        QTest::newRow("moved on meanwhile") << "box" << true << false << "other";
        QTest::newRow("parked on a text field") << "field" << false << false << "keeper";
        QTest::newRow("a container gives it back to its child") << "box" << false << true << "control";
    }
    void focusComesBackWhenEnabledAgain()
    {
        QFETCH(QString, keeperKind);
        QFETCH(bool, moveMeanwhile);
        QFETCH(bool, disableTheBox);
        QFETCH(QString, focusAfter);
        auto *box = new QWidget(m_win);
        auto *row = new QVBoxLayout(box);
        auto *inner = new QWidget(box);
        auto *innerRow = new QVBoxLayout(inner);
        auto *control = new AppButton(QStringLiteral("Save"), [] { return AppButtons::themeFilled(); }, inner);
        auto *other = new QPushButton(QStringLiteral("other"), box);
        auto *field = new QLineEdit(box);
        innerRow->addWidget(control);
        row->addWidget(inner);
        row->addWidget(other);
        row->addWidget(field);
        m_win->layout()->addWidget(box);
        box->show();
        QWidget *keeper = keeperKind == QLatin1String("field") ? static_cast<QWidget *>(field) : box;
        QWidget *off = disableTheBox ? inner : control;
        field->setFocus();
        press(Qt::Key_Tab, Qt::ShiftModifier);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), control);
        QVERIFY(control->showsFocusRing());
        setEnabledKeepingFocus(off, false, keeper);
        QCOMPARE(QApplication::focusWidget(), keeper);
        if (moveMeanwhile)
            other->setFocus();
        setEnabledKeepingFocus(off, true, keeper);
        QWidget *expected = focusAfter == QLatin1String("control") ? static_cast<QWidget *>(control)
                            : focusAfter == QLatin1String("keeper") ? keeper
                                                                    : other;
        QCOMPARE(QApplication::focusWidget(), expected);
        // Focus that came from the keyboard comes back showing its ring.
        if (expected == control)
            QVERIFY(control->showsFocusRing());
        delete box;
    }
};

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
