#pragma once

#include <QUrl>

// Opens addresses outside the application, always in the person's default browser or handler.
class UrlLauncher
{
public:
    static constexpr const char *pluginKey = "velquora.url_launcher";

    virtual ~UrlLauncher() = default;

    // True when the system accepted the address.
    virtual bool openExternal(const QUrl &url) = 0;
};
