#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

// The URL scheme through which the web preview reads project files: "velquora-file://project/"
// followed by the path in the project. The handler fetches each file from the backend's
// fs/raw with the access token in the Authorization header, so the token stays out of every
// address and script of the page; relative links of a page resolve to further project files.
class ProjectFileScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static QByteArray name();
    // Registers the scheme; must run before the first web engine object exists (it is called
    // the first time a web preview is created).
    static void registerOnce();
    // The page address of a project path, and back (none for another scheme or host).
    static QUrl urlFor(const QString &path);
    static std::optional<QString> pathOf(const QUrl &url);

    ProjectFileScheme(const QUrl &apiBase, const QString &token, const QString &sessionId,
                      std::optional<qint64> slotId, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    void setSlotId(std::optional<qint64> slot) { m_slotId = slot; }
    // Files served so far (paths), for the tests.
    const QStringList &served() const { return m_served; }

private:
    QUrl m_base;
    QString m_token;
    QString m_sessionId;
    std::optional<qint64> m_slotId;
    QStringList m_served;
};
