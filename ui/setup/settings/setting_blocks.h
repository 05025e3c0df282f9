#pragma once

#include "ui/kit/tone_label.h"
#include "ui/kit/widgets.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>

// The small building blocks of the settings window's sections.

// A Material Icons glyph in a colour that follows the theme.
class GlyphIcon : public QLabel {
  Q_OBJECT
public:
  GlyphIcon(const QString &name, std::function<QColor()> tone, int pixelSize = 18, QWidget *parent = nullptr);
  // The font's code point of an icon name of this window; a bullet for an unknown name.
  static QChar glyph(const QString &name);

private:
  void restyle();
  std::function<QColor()> m_tone;
  int m_size;
};

// A font sample: one line in the text colour that fades out where it does not fit instead of
// being cut off hard.
class FadingSample : public QWidget {
  Q_OBJECT
public:
  FadingSample(const QString &text, const QFont &font, QWidget *parent = nullptr);
  QString text() const { return m_text; }
  // Whether the text is wider than the sample, so its end fades out.
  bool fadesOut() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // How wide the fade at the right edge is.
  static constexpr int fadeWidth = 28;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString m_text;
};

// A titled group: the title in the title font, an optional hint-coloured subtitle, then the
// child at full width, with room below.
class SettingGroup : public QWidget {
  Q_OBJECT
public:
  SettingGroup(const QString &title, const QString &subtitle, QWidget *child, QWidget *parent = nullptr);
};

// A card of a fixed width that selects on a click (or Enter/Space): accent wash, border and a
// diamond in the corner while selected.
class ChoiceCard : public TapSurface {
  Q_OBJECT
public:
  ChoiceCard(bool selected, std::function<void()> onTap, QWidget *content, int width, QWidget *parent = nullptr);
  bool selected() const { return m_selected; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  bool m_selected;
};

// An on/off switch painted in the accent colour.
class SwitchButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit SwitchButton(bool on, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {40, 22}; }

protected:
  void paintEvent(QPaintEvent *) override;
};

// A row with a switch at its right end, its label and a hint-coloured explanation under it.
class SwitchRow : public QWidget {
  Q_OBJECT
public:
  SwitchRow(const QString &label, const QString &line, bool on, std::function<void(bool)> onToggle,
            QWidget *parent = nullptr);
  SwitchButton *button() const { return m_switch; }

private:
  SwitchButton *m_switch;
};

// A filled or outlined button with an icon glyph; thin wrapper so sections read as a list.
AppButton *settingsButton(const QString &text, bool filled, QWidget *parent = nullptr,
                          std::function<ButtonStyle()> style = {});
