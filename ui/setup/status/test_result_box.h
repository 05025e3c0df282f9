#pragma once

#include "ui/setup/status/setup_tool.h"

#include <QWidget>

class QLabel;

// The outcome of one live test: a green or red box with its headline and the agent's reply
// (or the failure's text) as selectable plain text. Updating with the same result touches nothing.
class TestResultBox : public QWidget {
    Q_OBJECT
public:
    explicit TestResultBox(const SetupTest &test, QWidget *parent = nullptr);
    void setTest(const SetupTest &test);
    const SetupTest &test() const { return m_test; }
    QLabel *headlineLabel() const { return m_headline; }
    QLabel *replyLabel() const { return m_reply; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void sync();
    QColor tone() const;
    SetupTest m_test;
    QLabel *m_icon;
    QLabel *m_headline;
    QLabel *m_reply;
};
