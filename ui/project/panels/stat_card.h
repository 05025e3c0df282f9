#pragma once

#include "ui/kit/widgets.h"
#include "ui/project/panels/panel_table.h"

#include <optional>

// One of the usage tab's totals: a large value in its colour, its label, and, when the session
// sets a limit for it, a bar and "limit {value}". Painted; 190 wide.
class StatCard : public ThemedWidget
{
    Q_OBJECT
public:
    StatCard(QString label, CellTone tone, QWidget *parent = nullptr);

    // `percent` is the bar's fill, already safe from a zero limit.
    void setValue(const QString &value, std::optional<double> percent = std::nullopt, const QString &limitText = {});
    QString value() const { return m_value; }
    QString label() const { return m_label; }
    // The value's colour in the current theme.
    QColor valueColor() const;
    void setLabel(const QString &label)
    {
        if (label != m_label) {
            m_label = label;
            update();
        }
    }
    std::optional<double> percent() const { return m_percent; }
    QString limitText() const { return m_limit; }
    QSize sizeHint() const override { return {190, 96}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    CellTone m_tone;
    QString m_value;
    std::optional<double> m_percent;
    QString m_limit;
};
