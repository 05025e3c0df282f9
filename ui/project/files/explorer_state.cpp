/*
 * Keeps the folder listings and open folders behind the tree and fetches listings from the server.
 * The view calls syncSession and then walk, which builds rows from whatever is held at that
 * moment; tap, refresh and collapseAll alter the state and emit changed so the view walks again.
 * Requests run through load, which counts them per folder and applies an answer only if the
 * session and its counter are still the ones it was sent for.
 */
#include "ui/project/files/explorer_state.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"

#include <QJsonArray>
#include <QTimer>

FsItem FsItem::fromJson(const QJsonObject &o)
{
    FsItem item;
    item.name = o.value(QStringLiteral("name")).toString();
    item.path = o.value(QStringLiteral("path")).toString();
    item.folder = o.value(QStringLiteral("type")).toString() == QLatin1String("dir");
    return item;
}

ExplorerState::ExplorerState(AppController *app, QObject *parent) : QObject(parent), m_app(app) {}

bool ExplorerState::anyLoading() const
{
    for (auto it = m_loading.constBegin(); it != m_loading.constEnd(); ++it)
        if (it.value() > 0)
            return true;
    return false;
}

bool ExplorerState::syncSession()
{
    if (!m_app)
        return false;
    const std::optional<QString> sid = m_app->sid();
    const qint64 epoch = qint64(m_app->sessionEpoch());
    if (sid == m_shownSessionId && epoch == m_shownEpoch)
        return false;
    m_shownSessionId = sid;
    m_shownEpoch = epoch;
    // m_loading is not cleared here: requests still in flight count themselves down when they
    // settle, and clearing it would let them take back a count that belongs to a newer request.
    m_listings.clear();
    m_expanded.clear();
    m_error.reset();
    if (sid) {
        // The load waits for the event loop because it emits changed, which would run the view's
        // sync again while the sync that called this is still under way.
        QPointer<ExplorerState> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->load(QString());
        });
    }
    return true;
}

QList<TreeRow> ExplorerState::walk() const
{
    QList<TreeRow> rows;
    walkInto(QString(), 0, rows);
    return rows;
}

// Appends the folder's entries, each open folder followed at once by its own. A folder without a
// listing adds no rows, as when it is open but still loading. The path check stops a folder that
// lists itself, the depth limit stops longer loops.
void ExplorerState::walkInto(const QString &folder, int depth, QList<TreeRow> &rows) const
{
    const auto it = m_listings.constFind(folder);
    if (it == m_listings.constEnd())
        return;
    const std::optional<QString> preview = m_app ? m_app->previewPath() : std::nullopt;
    for (const FsItem &item : *it) {
        TreeRow row;
        row.entry = item;
        row.depth = depth;
        row.expanded = m_expanded.contains(item.path);
        row.selected = preview && *preview == item.path;
        row.loading = isLoading(item.path);
        rows.append(row);
        // A folder whose path repeats one of its ancestors' would recurse forever.
        if (item.folder && row.expanded && item.path != folder && depth < 256)
            walkInto(item.path, depth + 1, rows);
    }
}

void ExplorerState::tap(const FsItem &item)
{
    if (!m_app)
        return;
    if (!item.folder) {
        m_app->openPreview(item.path);
        return;
    }
    // The removal doubles as the test: a count above zero means the folder was open and is now
    // closed.
    if (m_expanded.removeAll(item.path) > 0) {
        Q_EMIT changed();
        return;
    }
    m_expanded.append(item.path);
    Q_EMIT changed();
    if (!m_listings.contains(item.path))
        load(item.path);
}

void ExplorerState::collapseAll()
{
    m_expanded.clear();
    Q_EMIT changed();
}

void ExplorerState::refresh()
{
    if (!m_app || !m_app->sid())
        return;
    QStringList paths{QString()};
    paths += m_expanded;
    m_listings.clear();
    Q_EMIT changed();
    refreshStep(paths, *m_app->sid(), m_shownEpoch);
}

// Loads the first path and passes the rest on to the callback, so with a and a/b open the requests
// go out as root, a, a/b. A failed listing does not end the chain, a change of session does.
void ExplorerState::refreshStep(QStringList paths, const QString &sid, qint64 epoch)
{
    if (paths.isEmpty() || !m_app || m_app->sid() != sid || m_shownEpoch != epoch)
        return;
    const QString path = paths.takeFirst();
    QPointer<ExplorerState> self(this);
    load(path, [self, paths, sid, epoch] {
        if (self)
            self->refreshStep(paths, sid, epoch);
    });
}

void ExplorerState::load(const QString &path, std::function<void()> then)
{
    ApiClient *api = m_app ? m_app->api() : nullptr;
    const std::optional<QString> sid = m_app ? m_app->sid() : std::nullopt;
    if (!sid || !api) {
        if (then)
            then();
        return;
    }
    ++m_loading[path];
    Q_EMIT changed();
    const QString requestSid = *sid;
    const qint64 requestEpoch = qint64(m_app->sessionEpoch());
    // An answer counts only for the session (and session counter) it was asked for.
    auto settle = [this, path, then, requestSid, requestEpoch](const std::function<void()> &apply) {
        if (m_app && m_app->sid() == requestSid && qint64(m_app->sessionEpoch()) == requestEpoch &&
            m_shownEpoch == requestEpoch)
            apply();
        // With two requests open for one folder, the first answer lowers the count from 2 to 1 and
        // the folder still counts as loading. This also runs for outdated answers, whose content
        // is dropped.
        if (--m_loading[path] <= 0)
            m_loading.remove(path);
        Q_EMIT changed();
        if (then)
            then();
    };
    api->get(QStringLiteral("/api/fs/list"),
             {{QStringLiteral("session_id"), requestSid}, {QStringLiteral("path"), path}})
        ->then(
            this,
            [this, path, settle](const QJsonValue &answer) {
                settle([&] {
                    const QJsonValue entries = answer.toObject().value(QStringLiteral("entries"));
                    // A missing "entries" or a single entry that is not an object rejects the
                    // whole answer and leaves the stored listing as it was. An empty array is
                    // valid and means an empty folder.
                    bool valid = entries.isArray();
                    QList<FsItem> items;
                    for (const QJsonValue &v : entries.toArray()) {
                        if (!v.isObject()) {
                            valid = false;
                            break;
                        }
                        items.append(FsItem::fromJson(v.toObject()));
                    }
                    if (!valid) {
                        m_error = ::tr(QStringLiteral("The file list could not be read"));
                        return;
                    }
                    m_listings.insert(path, items);
                    m_error.reset();
                });
            },
            [this, settle](const ApiException &e) {
                settle([&] { m_error = e.message(); });
            });
}
