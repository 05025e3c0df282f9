#pragma once

#include "ui/setup/status/setup_tool.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class AppController;
class ApiReply;

// What the backend knows about the agent tools on this computer, and the last live test of each.
// Every view that shows tool status owns one; two views never share a list or a result. The
// controller's API client is read anew at every request, so a reconnection is followed.
class SetupModel : public QObject {
    Q_OBJECT
public:
    explicit SetupModel(AppController *app, QObject *parent = nullptr);
    // Requests still running are cancelled: their answers are wanted by nobody.
    ~SetupModel() override;

    // Loads the status list; does nothing while a load runs or before any connection exists.
    void refresh();
    // Runs the one-line live test of a tool; one test per tool at a time.
    void test(const QString &id);

    const std::optional<QList<SetupTool>> &tools() const { return m_tools; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    std::optional<SetupTest> testOf(const QString &id) const;
    const QHash<QString, SetupTest> &tests() const { return m_tests; }
    bool testing(const QString &id) const { return m_testing.contains(id); }
    std::optional<SetupTool> tool(const QString &id) const;
    // How many loads ended with a list different from the one before (views use it to skip work).
    quint64 listRevision() const { return m_listRevision; }

Q_SIGNALS:
    // After a load or a test starts and after it ends.
    void changed();

private:
    QPointer<AppController> m_app;
    std::optional<QList<SetupTool>> m_tools;
    std::optional<QString> m_error;
    bool m_loading = false;
    quint64 m_loadTicket = 0;            // the load that set m_loading; only it clears it
    QHash<QString, SetupTest> m_tests;
    QHash<QString, quint64> m_testing;   // tool id → the ticket of the test in flight
    quint64 m_nextTicket = 0;
    quint64 m_listRevision = 0;
    QList<QPointer<ApiReply>> m_inFlight;
};
