#pragma once

#include "core/model/app_types.h"
#include "ui/kit/frame_controls.h"
#include "ui/shell/sync_key.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppController;
class Dot;
class QLabel;
class SessionButton;
class ThemedLabel;
class ToolIconButton;

// The session button of the top bar: a connection dot, the session's name and an expand icon,
// taking the free width with its content at the left.
class SessionButton : public QWidget {
    Q_OBJECT
public:
    explicit SessionButton(QWidget *parent = nullptr);
    void setContent(const QString &name, const QColor &dot);
    QString name() const { return m_name; }
    QColor dotColor() const { return m_dot; }
    std::function<void()> onPress;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QString m_name;
    QColor m_dot;
    bool m_hover = false;
};

// The bar across the top of the workspace.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(AppController *app, QWidget *parent = nullptr);
    void setNarrow(bool narrow);
    bool narrow() const { return m_narrow; }
    std::function<void()> onToggleLeft;
    std::function<void()> onToggleRight;
    // Brings the bar up to the controller; cheap when nothing it shows changed.
    void sync();

    // The connection colour: green while the socket is live, amber otherwise.
    static QColor connectionColor(WsStatus status);

    SessionButton *sessionButton() const { return m_session; }
    ToolIconButton *leftToggle() const { return m_left; }
    ToolIconButton *rightToggle() const { return m_right; }
    ToolIconButton *settingsButton() const { return m_settings; }
    ToolIconButton *logButton() const { return m_log; }
    QWidget *productName() const;
    QString onlineText() const;
    bool onlineShown() const;
    QString liveText() const;
    bool liveShown() const;
    QColor brokerColor() const;
    bool brokerLabelShown() const;
    QWidget *brokerArea() const { return m_brokerInk; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<AppController> m_app;
    SyncKey m_seen;
    bool m_narrow = false;
    ToolIconButton *m_left;
    QWidget *m_logo;
    ThemedLabel *m_product;
    SessionButton *m_session;
    ThemedLabel *m_online;
    QWidget *m_planMeter;
    Dot *m_brokerDot;
    QColor m_brokerColor;
    ThemedLabel *m_brokerLabel;
    QWidget *m_brokerInk;
    ThemedLabel *m_live;
    ToolIconButton *m_log;
    ToolIconButton *m_settings;
    ToolIconButton *m_right;
};
