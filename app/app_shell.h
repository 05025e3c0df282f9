#pragma once

#include <QWidget>

#include <memory>

class EngineHost;
class MethodChannel;
class QLabel;

// The application's root until the real screens arrive: a themed surface that says the
// application is not connected, and the conversation with the host that start-up needs.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    explicit AppShell(EngineHost *host, QWidget *parent = nullptr);
    ~AppShell() override;

    // The installed font families the host reported; empty until (and unless) it answers.
    const QStringList &installedFonts() const { return m_fonts; }

private:
    void loadAvailableFonts();

    EngineHost *m_host;
    std::unique_ptr<MethodChannel> m_fontsChannel;
    QStringList m_fonts;
    QLabel *m_status;
};
