#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

// The interface language: "en", "zh" or whatever the setting holds; only "zh" translates.
QString appLang();
void setAppLang(const QString &lang);

// Translates an English source text into the current language and fills its {name}
// placeholders from args. Call it as ::tr inside QObject subclasses, whose own
// static tr would otherwise hide this one.
QString tr(const QString &text, const QVariantMap &args = {});

// The Chinese tables behind tr: exact entries first, then regular-expression rules for
// texts with variable parts (mostly messages the backend composes). Filled once before
// the first screen and only read afterwards, all on the UI thread.
class I18n {
public:
    // One rule: a compiled pattern and its Chinese template, in which {d} (one digit)
    // stands for capture group d of the match ({0} is the whole match).
    struct Rule {
        QRegularExpression re;
        QString t;
    };

    // The resource path of the translation asset compiled into the core library.
    static QString assetPath();

    // Reads the asset from the resource, adds the built-in entries and rules. Never fails:
    // an unusable asset leaves exactly the built-in tables.
    static void load();
    // The same from a file path (a missing file counts as an unusable asset) ...
    static void loadFromFile(const QString &path);
    // ... or from the asset's bytes; a null array stands for a missing asset.
    static void loadFromJson(const QByteArray &json);
    // Adds the entries of every screen family's table in a folder, without replacing any.
    static void mergeScreenTables(const QString &folder);

    // The first rule that matches decides; its template is filled with the captures, each
    // itself translated. Gives nothing when no rule matches.
    static std::optional<QString> matchRule(const QString &text);
    // Turns one rule object of the asset into a rule, or nothing when it is unusable.
    static std::optional<Rule> compile(const QJsonValue &object);

    // The exact entry for a source text, if there is one.
    static std::optional<QString> entry(const QString &text);
    static qsizetype entryCount();
    static qsizetype ruleCount();

    // The entries the application carries itself, in their order.
    static const QList<std::pair<QString, QString>> &builtinEntries();
    // How many rules the application carries itself; they always come first.
    static qsizetype builtinRuleCount();

    // The About screen's credit line (a source text with a built-in entry).
    static constexpr const char *aboutCredit =
        "Built on an open-source multi-agent team dashboard; its license and all others are under Open-source licenses.";
};
