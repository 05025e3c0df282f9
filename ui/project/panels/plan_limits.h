#pragma once

#include "ui/project/panels/live_texts.h"

#include <QWidget>

class AppButton;
class CardBox;
class AppController;
class QVBoxLayout;

// The "Plan limits" card of the usage tab: every subscription provider's usage windows with
// their percentages, details and reset times, and a Refresh button. It rebuilds its body only
// when the controller's plan usage changed.
class PlanLimits : public QWidget
{
    Q_OBJECT
public:
    explicit PlanLimits(AppController *app, QWidget *parent = nullptr);

    AppButton *refreshButton() const { return m_refresh; }
    QString title() const { return m_title; }
    // The texts the body shows, in order (tests).
    QStringList shownTexts() const;

private:
    void sync();

    AppController *m_app;
    LiveTexts m_texts;
    CardBox *m_card = nullptr;
    QString m_title;
    AppButton *m_refresh = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_content = nullptr;
    quint64 m_revision = ~quint64(0);
};
