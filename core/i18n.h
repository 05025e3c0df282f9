#pragma once

#include <QString>
#include <QVariantMap>

// The interface language: "en", "zh" or whatever the setting holds; only "zh" translates.
QString appLang();
void setAppLang(const QString &lang);

// Translates an English source text into the current language and fills its {name}
// placeholders from args. Call it as ::tr inside QObject subclasses, whose own
// static tr would otherwise hide this one.
QString tr(const QString &text, const QVariantMap &args = {});
