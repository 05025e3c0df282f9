#pragma once

#include <QWidget>

// One line of plain text cut with an ellipsis to whatever width the layout gives it; the whole
// text is the tooltip when it does not fit.
class ElidedText : public QWidget {
    Q_OBJECT
public:
    explicit ElidedText(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void syncToolTip();
    QString m_text;
    QColor m_color;
};
