#pragma once

#include "core/text/i18n.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// The fixed texts of a view, each set now and again whenever the language has changed since,
// so that a view follows a language switch without being rebuilt. A setter writes ::tr(...)
// itself, so that every source text stays where the translation tables are checked.
class LiveTexts
{
public:
    void add(std::function<void()> apply)
    {
        apply();
        m_apply.push_back(std::move(apply));
    }
    // Sets every text again when the language is not the one they were set in; true then.
    bool follow()
    {
        if (appLang() == m_lang)
            return false;
        m_lang = appLang();
        for (const auto &apply : m_apply)
            apply();
        return true;
    }

private:
    QString m_lang = appLang();
    std::vector<std::function<void()>> m_apply;
};
