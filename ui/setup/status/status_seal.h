#pragma once

#include "ui/setup/status/setup_tool.h"

#include <QWidget>

// The one-word pill that tells a tool's state ("Ready", "Not signed in", "Connected"…).
// The word is translated when painted, so a language switch needs only a repaint.
class StatusSeal : public QWidget {
    Q_OBJECT
public:
    explicit StatusSeal(QWidget *parent = nullptr);
    StatusSeal(const SetupTool &tool, const std::optional<SetupTest> &test, QWidget *parent = nullptr);

    void setState(const SetupTool &tool, const std::optional<SetupTest> &test);
    // The English source word shown.
    QString word() const { return m_look.word; }
    QColor color() const { return m_look.color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    SealLook m_look;
    QString m_measuredIn;   // the language the size was taken in
};
