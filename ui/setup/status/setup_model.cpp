/*
 * Fetches the tool list and runs live tests through the API client, and holds the outcome for
 * views to read. Each request takes a ticket from one shared counter, and its answer is applied
 * only while that ticket is still the registered one. State is written before changed() is
 * emitted, so a listener can read the new state from inside the signal.
 */
#include "ui/setup/status/setup_model.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"

SetupModel::SetupModel(AppController *app, QObject *parent) : QObject(parent), m_app(app) {}

SetupModel::~SetupModel()
{
    // The entries are guarded pointers: a reply that has already been destroyed reads as null and
    // is skipped.
    for (const QPointer<ApiReply> &reply : std::as_const(m_inFlight))
        if (reply)
            reply->abort();
}

void SetupModel::refresh()
{
    if (m_loading)
        return;   // the load in flight stands for this one
    ApiClient *api = m_app ? m_app->api() : nullptr;
    if (!api)
        return;
    m_loading = true;
    const quint64 ticket = ++m_nextTicket;
    m_loadTicket = ticket;
    Q_EMIT changed();
    // Drops replies destroyed since the last request, so the list does not grow with each one.
    m_inFlight.removeAll(nullptr);
    m_inFlight.append(api->post(QStringLiteral("setup/status"), QJsonObject()));
    m_inFlight.last()->then(
            this,
            [this, ticket](const QJsonValue &answer) {
                if (ticket != m_loadTicket)
                    return;
                QString why;
                if (auto list = SetupDecode::tools(answer, &why)) {
                    // Must be compared before the move below. The first list differs from the
                    // empty optional, so the revision goes from 0 to 1; an equal reload leaves it
                    // at 1.
                    if (m_tools != list)
                        ++m_listRevision;
                    m_tools = std::move(list);
                    m_error.reset();
                } else {
                    // A list from an earlier load stays in m_tools, so tools() and error() can
                    // both hold a value.
                    m_error = why;
                }
                m_loading = false;
                Q_EMIT changed();
            },
            [this, ticket](const ApiException &e) {
                if (ticket != m_loadTicket)
                    return;
                m_error = e.message();
                m_loading = false;
                Q_EMIT changed();
            });
}

void SetupModel::test(const QString &id)
{
    if (m_testing.contains(id))
        return;
    ApiClient *api = m_app ? m_app->api() : nullptr;
    if (!api)
        return;
    const quint64 ticket = ++m_nextTicket;
    m_testing.insert(id, ticket);
    m_tests.remove(id);   // the tool reads as untested while its test runs
    Q_EMIT changed();
    auto finish = [this, id, ticket](const SetupTest &result) {
        // value() gives 0 for an id with no test running, which matches no ticket, since the first
        // one handed out is 1.
        if (m_testing.value(id) != ticket)
            return;
        m_tests.insert(id, result);
        m_testing.remove(id);
        Q_EMIT changed();
    };
    m_inFlight.removeAll(nullptr);
    m_inFlight.append(api->post(QStringLiteral("setup/test"), QJsonObject{{QStringLiteral("id"), id}}));
    m_inFlight.last()->then(
            this,
            [finish](const QJsonValue &answer) {
                if (auto t = SetupDecode::test(answer))
                    finish(*t);
                else
                    finish(SetupTest{false, 0, ::tr(QStringLiteral("The test answer is not an object"))});
            },
            [finish](const ApiException &e) { finish(SetupTest{false, 0, e.message()}); });
}

std::optional<SetupTest> SetupModel::testOf(const QString &id) const
{
    const auto it = m_tests.constFind(id);
    if (it == m_tests.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<SetupTool> SetupModel::tool(const QString &id) const
{
    if (!m_tools)
        return std::nullopt;
    for (const SetupTool &t : *m_tools)
        if (t.id == id)
            return t;
    return std::nullopt;
}
