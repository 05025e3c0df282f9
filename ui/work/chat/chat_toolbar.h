#pragma once

#include <QWidget>

#include <optional>

class AppController;
class DashboardState;
class Pick;
class QCheckBox;
class QHBoxLayout;
class QLabel;

// The strip above the chat list: system messages on or off, the slot filter and the count.
class ChatToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit ChatToolbar(AppController *app, QWidget *parent = nullptr);
    void sync(const DashboardState &state, qsizetype count);

    QCheckBox *systemBox() const { return m_system; }
    Pick *slotFilter() const { return m_filter; }
    QString countText() const;
    // Times the toolbar was brought up to date (for tests: an unrelated push does none).
    int syncs() const { return m_syncs; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void restyle();

    AppController *m_app;
    QHBoxLayout *m_row = nullptr;
    QCheckBox *m_system = nullptr;
    QLabel *m_systemLabel = nullptr;
    Pick *m_filter = nullptr;
    QString m_filterSignature;
    QLabel *m_count = nullptr;
    // What the toolbar was last synced from; a push that changes none of it costs nothing.
    struct Seen {
        qsizetype count = -1;
        bool showSystem = false;
        std::optional<qint64> filter;
        QString lang;
        quint64 slotsPeers = 0;
        size_t slots = 0;
    };
    std::optional<Seen> m_seen;
    int m_syncs = 0;
};
