#pragma once

#include <QObject>
#include <QPalette>

#include <functional>

// The desktop's colour scheme, followed while the program runs (the "system" theme mode).
//
// Qt 6.5 and later answer it directly (QStyleHints::colorScheme). Qt 6.4 has no such call and
// the application palette is ours once a theme is applied, so our palette leaves one colour to
// the platform: Qt resolves it against the platform theme's palette again whenever the desktop
// changes its theme, and its lightness tells dark from light.
namespace SystemScheme {
inline constexpr QPalette::ColorGroup probeGroup = QPalette::Disabled;
inline constexpr QPalette::ColorRole probeRole = QPalette::AlternateBase;
// Whether the desktop prefers a dark scheme now.
bool prefersDark();
// Replaces where the answer comes from (tests stand in for a desktop); empty restores it.
void setSource(std::function<bool()> source);
} // namespace SystemScheme

// Tells when the desktop's scheme changes: changed(dark) only when the answer differs.
class SystemSchemeWatcher : public QObject {
  Q_OBJECT
public:
  explicit SystemSchemeWatcher(QObject *parent = nullptr);
  bool dark() const { return m_dark; }

Q_SIGNALS:
  void changed(bool dark);

protected:
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void recheck();
  bool m_dark;
};
