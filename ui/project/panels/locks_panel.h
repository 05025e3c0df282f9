#pragma once

#include "ui/project/panels/live_texts.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class AgentChoice;
class AppButton;
class AppController;
class CardBox;
class LinkHost;
class PanelTable;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The locks tab ("files"): the active file locks, the ownership zones, and the forms that
// reserve a file for an agent and assign a zone. Every change is one request; the tables show
// the result when the next state arrives and update in place by id. The one-second tick
// repaints only the time left of the locks.
class LocksPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LocksPanel(AppController *app, QWidget *parent = nullptr);

    enum LockColumn { FileColumn, HolderColumn, PurposeColumn, AcquiredColumn, ExpiresColumn, UnlockColumn };

    PanelTable *lockTable() const { return m_locks; }
    PanelTable *zoneTable() const { return m_zones; }
    QLabel *noLocksNote() const { return m_noLocks; }
    QLabel *noZonesNote() const { return m_noZones; }
    AgentChoice *reserveAgent() const { return m_reserveAgent; }
    AgentChoice *zoneAgent() const { return m_zoneAgent; }
    QLineEdit *pathField() const { return m_path; }
    QLineEdit *minutesField() const { return m_minutes; }
    QLineEdit *purposeField() const { return m_purpose; }
    QLineEdit *patternsField() const { return m_patterns; }
    AppButton *acquireButton() const { return m_acquire; }
    AppButton *assignButton() const { return m_assign; }
    QString locksTitle() const { return m_locksTitle; }
    QString zonesTitle() const { return m_zonesTitle; }

    void acquire();
    void assign();
    // Asks before releasing the lock of a table row.
    void askUnlock(int row);

private:
    // `fresh`: every row is built anew (names or words changed); else a lock whose JSON is as
    // it was keeps its row, which the tick keeps current.
    void sync(bool fresh = true);
    void tick();
    void syncLocks(bool fresh = false);
    void syncZones();

    AppController *m_app;
    LinkHost *m_links;
    LiveTexts m_texts;
    QVBoxLayout *m_page = nullptr;
    quint64 m_epoch = 0;

    QPointer<CardBox> m_locksCard;
    QString m_locksTitle;
    QWidget *m_locksBody = nullptr;
    QLabel *m_noLocks = nullptr;
    PanelTable *m_locks = nullptr;
    QSet<qint64> m_releasing;   // locks whose release runs or is being confirmed
    QList<QJsonObject> m_lockJson; // what each row of the table was built from, in its order

    QPointer<CardBox> m_zonesCard;
    QString m_zonesTitle;
    QWidget *m_zonesBody = nullptr;
    QLabel *m_noZones = nullptr;
    PanelTable *m_zones = nullptr;

    AgentChoice *m_reserveAgent = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_minutes = nullptr;
    QLineEdit *m_purpose = nullptr;
    AppButton *m_acquire = nullptr;

    QPointer<CardBox> m_reserveCard;
    QPointer<CardBox> m_assignCard;
    AgentChoice *m_zoneAgent = nullptr;
    QLineEdit *m_patterns = nullptr;
    AppButton *m_assign = nullptr;
};
