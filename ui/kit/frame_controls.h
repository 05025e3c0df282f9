#pragma once

#include "ui/kit/anim.h"

#include <QAbstractButton>
#include <QLabel>
#include <QColor>
#include <QString>

#include <optional>

// The small controls of the window frame's bars and headers that screens show too: flat icon
// buttons, labels in a theme tone, the logo and hairlines.

// A square, flat icon button of the frame's bars and headers: the icon tinted to the theme's
// icon colour (or a given colour), an accent wash on hover and press, the tooltip as given.
class ToolIconButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolIconButton(const QString &iconName, const QString &tooltip, int iconSize = 18, int box = 30,
                   QWidget *parent = nullptr);
    void setIconName(const QString &name);
    QString iconName() const { return m_icon; }
    // Mirrors the icon left to right (the sidebar icon of the left-pane toggle).
    void setMirrored(bool mirrored);
    void setTint(std::optional<QColor> color);
    QSize sizeHint() const override { return {m_box, m_box}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_icon;
    int m_iconSize;
    int m_box;
    bool m_mirrored = false;
    bool m_hover = false;
    std::optional<QColor> m_tint;
    AnimatedValue m_wash;
};

// A one-line (or wrapping) label whose colour follows the theme: the text colour, the hint
// colour, the accent, the error colour or a fixed status colour.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    enum class Tone { Text, Hint, Accent, Error, Fixed };
    ThemedLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent = nullptr);
    void setTone(Tone tone, std::optional<QColor> fixed = std::nullopt);
    Tone tone() const { return m_tone; }
    // The colour the text is drawn in now.
    QColor color() const;
    // Cuts the text with an ellipsis at the right to the label's width.
    void setElided(bool elided);
    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;
    // Elided: the whole text's width, for a layout that gives it room when it can.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    // The colour follows the theme in effect when the label is shown, whatever palette the
    // application set since it was built.
    void showEvent(QShowEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void restyle();
    void relayoutText();
    Tone m_tone;
    std::optional<QColor> m_fixed;
    bool m_elided = false;
    QString m_full;
};

// The product's logo: the asset when the application ships one, else a monogram in a diamond.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    LogoMark(int size, bool ringed = false, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
    bool m_ringed;
};

// A thin horizontal or vertical line in the theme's border colour.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(Qt::Orientation o, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Orientation m_o;
};
