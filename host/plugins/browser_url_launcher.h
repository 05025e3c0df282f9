#pragma once

#include "engine/plugins/url_launcher.h"

#include <QObject>

// Hands web and mail addresses to the desktop's default handler. Other schemes (file:, custom
// handlers) are refused: the addresses come from the backend and from documents, and must not
// be able to start arbitrary local programs.
class BrowserUrlLauncher : public QObject, public UrlLauncher
{
    Q_OBJECT

public:
    explicit BrowserUrlLauncher(QObject *parent = nullptr) : QObject(parent) {}

    bool openExternal(const QUrl &url) override;

    static bool isAllowed(const QUrl &url);
};
