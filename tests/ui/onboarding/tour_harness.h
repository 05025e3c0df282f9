#pragma once

#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/manual_clock.h"
#include "tests/ui/onboarding/stand_in_workspace.h"
#include "ui/onboarding/tour_card.h"
#include "ui/onboarding/tour_controller.h"
#include "ui/onboarding/tour_overlay.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// The stand-in workspace on screen with its tour controller, a manual clock, the splash and
// setup flags of its own, and a real preferences file in a temporary folder.
struct TourHarness {
    ManualClock clock;
    NotifyingFlag splash{true};
    NotifyingFlag setup{false};
    QTemporaryDir dir;
    SettingsPreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    StandInWorkspace ws;
    TourController tours{&ws, ws, prefs, clock, splash, setup};
    QStringList opened;

    explicit TourHarness(bool dark = true) : ws(dark)
    {
        QObject::connect(&tours, &TourController::tourOpened, [this](const QString &id) { opened << id; });
        ws.show();
        if (!QTest::qWaitForWindowExposed(&ws))
            qFatal("the stand-in workspace was never exposed");
    }
    ~TourHarness()
    {
        if (TourOverlay *o = tours.overlay())
            o->closeTour();
        settle();
    }

    bool shown(const QString &id) const { return prefs.flag(TourController::prefKey(id)).value_or(false); }
    void mark(const QString &id) { prefs.setFlag(TourController::prefKey(id), true); }

    // Lets closed overlays go (they delete themselves later).
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void press(int key)
    {
        QVERIFY(tours.overlay());
        QTest::keyClick(tours.overlay(), Qt::Key(key));
        settle();
    }
};
