#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppController;

// One entry of a folder listing: name, path relative to the project folder, and whether it is
// a folder ("type" exactly "dir").
struct FsItem {
    QString name;
    QString path;
    bool folder = false;
    static FsItem fromJson(const QJsonObject &o);
};

// One row of the visible tree.
struct TreeRow {
    FsItem entry;
    int depth = 0;
    bool expanded = false;
    bool selected = false;
    bool loading = false;
};

// The explorer's state: listings by folder ("" is the root) in the server's order, the open
// folders in the order they were opened, the folders whose listing is in flight, the last
// listing error and the session (and session counter) the tree belongs to.
//
// A folder counts as loading while at least one of its requests is in flight: each answer takes
// back only its own request, so a late answer for an earlier session can never mark the new
// session's root as loaded while the new request still runs.
class ExplorerState : public QObject {
    Q_OBJECT
public:
    explicit ExplorerState(AppController *app, QObject *parent = nullptr);

    const QHash<QString, QList<FsItem>> &listings() const { return m_listings; }
    const QStringList &expanded() const { return m_expanded; }
    bool isLoading(const QString &path) const { return m_loading.value(path) > 0; }
    int requestsInFlight(const QString &path) const { return m_loading.value(path); }
    bool anyLoading() const;
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &shownSessionId() const { return m_shownSessionId; }
    qint64 shownEpoch() const { return m_shownEpoch; }

    // Resets the tree when the session or the session counter moved; answers whether it did.
    bool syncSession();
    // The visible rows: depth first in server order, open folders followed by their children.
    QList<TreeRow> walk() const;

    // A click on a row: a file opens in the preview, a folder opens or closes (and loads the
    // first time it opens).
    void tap(const FsItem &item);
    // Reloads the root and every open folder, one after another, in the order they were opened.
    void refresh();
    // Closes every folder; the listings stay, so reopening one shows it at once.
    void collapseAll();
    // Requests one folder's listing.
    void load(const QString &path, std::function<void()> then = {});

Q_SIGNALS:
    void changed();

private:
    void walkInto(const QString &folder, int depth, QList<TreeRow> &rows) const;
    void refreshStep(QStringList paths, const QString &sid, qint64 epoch);

    QPointer<AppController> m_app;
    QHash<QString, QList<FsItem>> m_listings;
    QStringList m_expanded;
    QHash<QString, int> m_loading;
    std::optional<QString> m_error;
    std::optional<QString> m_shownSessionId;
    qint64 m_shownEpoch = -1;
};
