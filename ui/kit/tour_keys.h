#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// A process-wide mark that a view attaches to the control a tour step points at. A key marks
// one control at a time: attaching it elsewhere moves it, and it lets go by itself when the
// control is destroyed.
class TourKey {
public:
    explicit TourKey(const char *label) : name(QString::fromLatin1(label)) {}
    explicit TourKey(QString label) : name(std::move(label)) {}
    TourKey(const TourKey &) = delete;
    TourKey &operator=(const TourKey &) = delete;

    const QString &label() const { return name; }

    void attach(QWidget *control) { target = control; }
    // Lets go only when the key still marks this control, so a view tearing down an old
    // control cannot take the key from the new one.
    void detach(const QWidget *control)
    {
        if (target == control)
            target = nullptr;
    }
    QWidget *widget() const { return target.data(); }
    bool isAttached() const { return !target.isNull(); }

private:
    QString name;
    QPointer<QWidget> target;
};

// The keys of every control the tours point at; the table of which view carries which is in
// the tour contents.
struct TourKeys {
    static TourKey newTeam;
    static TourKey sidebar;
    static TourKey planMeter;
    static TourKey preview;
    static TourKey settings;
    static TourKey tabs;
    static TourKey sessionBar;
    static TourKey composer;
    static TourKey chatList;
    static TourKey chatToolbar;
    static TourKey chatTo;
    static TourKey chatQuick;
    static TourKey chatInput;
    static TourKey chatSend;
    static TourKey actApprovals;
    static TourKey actFilters;
    static TourKey actSettings;
    static TourKey actList;
    static TourKey chgShowing;
    static TourKey chgBranch;
    static TourKey chgPr;
    static TourKey chgList;
    static TourKey chgCommit;
    static TourKey termNew;
    static TourKey termTabs;
    static TourKey termBody;
    static TourKey agentHead;
    static TourKey agentBadges;
    static TourKey agentSeat;
    static TourKey agentUsage;
    static TourKey planList;
    static TourKey planAdd;
    static TourKey revIntro;
    static TourKey revCard;
    static TourKey revVerdict;
    static TourKey kbList;
    static TourKey kbAdd;
    static TourKey lockActive;
    static TourKey lockZones;
    static TourKey lockReserve;
    static TourKey lockAssign;
    static TourKey usePlans;
    static TourKey useAgents;
    static TourKey useLocks;
    static TourKey useGuard;

    // The key of one action button of the first agent card ("pause", "release", …),
    // created on first request and the same object on every later one.
    static TourKey &agentButton(const QString &action);

    // Every static key, in table order (for checks that labels are unique and the like).
    static QList<TourKey *> all();
};
