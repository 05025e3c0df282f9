#pragma once

#include "ui/kit/widgets.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QScrollArea;
class ScrollRow;

// The colours of a tab's count pill: readable text on its fill and an outline that stands out
// from the strip, in both themes; a count ending in "!" asks for attention in amber.
struct PillLook {
    QColor fill, border, text;
};
PillLook pillLook(const QString &badge, const Theme &theme);

// The row of the ten main tabs with their count pills. One painted widget: a tab is a
// label and a pill, so a widget per tab would only cost layout passes on every push.
class TabStripRow : public ThemedWidget {
    Q_OBJECT
public:
    struct Tab {
        QString id;
        QString label; // translated
        QString badge; // empty: no pill
        bool operator==(const Tab &) const = default;
    };

    explicit TabStripRow(QWidget *parent = nullptr);

    // Takes the tabs and the selected index; repaints only when something differs.
    void setTabs(const QList<Tab> &tabs, int selected);
    const QList<Tab> &tabs() const { return m_tabs; }
    int selectedIndex() const { return m_selected; }
    // Where tab i lies in this widget; empty for an index out of range.
    QRect tabRect(int i) const;
    int tabAt(const QPoint &pos) const;
    // Counts how often the row laid itself out anew (for tests that an identical push is free).
    int layoutCount() const { return m_layouts; }

    std::function<void(const QString &id)> onTap;
    // The tab the keyboard is on (Left/Right move it, Enter/Space open it); -1 without focus.
    int keyTab() const { return hasFocus() ? m_keyTab : -1; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The keyboard moved to a tab: the strip scrolls it into view.
    void keyTabMoved(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    enum class TextFont { Label, SelectedLabel, Pill };

    void relayout();
    void moveKeyTab(int index);
    // A text's width in one of the strip's fonts, measured once while the theme's generation
    // (fonts, sizes, language) stays: a push that moves one count measures only that count.
    double textWidth(TextFont font, const QString &text) const;
    int pillWidth(const QString &badge) const;
    QList<Tab> m_tabs;
    QList<QRect> m_rects;
    int m_keyTab = 0;
    bool m_keyFocus = false;
    int m_selected = -1;
    int m_hover = -1;
    int m_pressed = -1;
    int m_layouts = 0;
    quint64 m_generation = 0;
    mutable QHash<QString, double> m_widths[3];
    mutable quint64 m_widthsGeneration = 0;
};

// The strip: the row in a horizontally scrolling frame with a divider under it.
class TabStrip : public ThemedWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);
    TabStripRow *row() const { return m_row; }
    ScrollRow *scroller() const { return m_scroll; }
    void setTabs(const QList<TabStripRow::Tab> &tabs, int selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepSelectedInView();
    ScrollRow *m_scroll;
    TabStripRow *m_row;
};
