#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPointer>

#include <memory>

class HostEngine;
class QAction;
class MethodChannel;
class QSettings;
class QSystemTrayIcon;
class QTimer;

// The one main window. It carries the engine: the plug-ins, the push bridge, the fonts and the
// menu channel are set up when it is built, before the application library runs; whatever the
// library shows becomes its content. Closing it only hides it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Options
    {
        // Where the frame is kept under "velquora.main"; defaultStatePath() when null.
        QSettings *state = nullptr;
        // Carries notifications where the desktop has no notification service; may be null.
        QSystemTrayIcon *tray = nullptr;
        // The preferences store's file; the user's own when empty.
        QString preferencesFile;
    };

    static constexpr const char *frameKey = "velquora.main";

    explicit MainWindow(const Options &options, QWidget *parent = nullptr);

    // window.ini in the application's configuration folder, beside the preferences.
    static QString defaultStatePath();
    ~MainWindow() override;

    HostEngine *engine() const { return m_engine.get(); }
    // The Velquora menu's "Settings…" item: it asks the application for its settings window.
    QAction *settingsAction() const { return m_settings; }

    // Replaces the content with root (the window owns it).
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return m_root; }

    // The current background colour, light or dark after the application palette.
    QColor backgroundColor() const;

    void saveFrame();
    // Moves (and shrinks where it must) the window so that its frame, decorations included,
    // lies inside its screen's available area. Runs when the frame is restored and again
    // whenever the window manager's decorations change around it.
    void fitToScreen();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void restoreFrame();
    void applyAppearance();

    std::unique_ptr<QSettings> m_ownState;
    QSettings *m_state;
    std::unique_ptr<HostEngine> m_engine;
    std::unique_ptr<MethodChannel> m_fontsChannel;
    // "velquora/menu": the menu items whose work is the application's ("settings").
    std::unique_ptr<MethodChannel> m_menuChannel;
    QWidget *m_content;
    QPointer<QWidget> m_root;
    QTimer *m_frameSaver;
    QAction *m_settings = nullptr;
    bool m_applyingAppearance = false;
    // The decorations the frame was last fitted with.
    QMargins m_fittedDecorations;
};
