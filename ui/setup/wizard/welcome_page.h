#pragma once

#include <QWidget>

class QLabel;
class SetupModel;

// The wizard's first page: what the program does, what the next page will do, what is needed,
// and the way around the CLIs; under it the backend's error while the status cannot be loaded.
class WelcomePage : public QWidget {
    Q_OBJECT
public:
    WelcomePage(SetupModel *model, QWidget *parent = nullptr);
    void sync();
    QLabel *errorLabel() const { return m_error; }
    // The icons of the four points, in order.
    QStringList pointIcons() const;

private:
    struct Point {
        QString icon;
        QString title;
        QLabel *titleLabel;
        QLabel *bodyLabel;
    };
    QString bodyOf(int index) const;
    SetupModel *m_model;
    QLabel *m_title;
    QLabel *m_subtitle;
    QList<Point> m_points;
    QLabel *m_error;
};
