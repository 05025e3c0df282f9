#pragma once

// The pull-request control of the changes toolbar and its form: a button that opens a pull
// request on GitHub through the backend, or a chip for the one that exists.

#include <QPointer>
#include <QWidget>

class AppController;
class AppButton;
class FormDialog;
class QHBoxLayout;

class PrButton : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { Nothing, Create, Chip };

    PrButton(AppController *app, bool compact, QWidget *parent = nullptr);

    void setCompact(bool compact);
    Shown shown() const { return m_shown; }
    // The create control's label or the chip's label.
    QString label() const { return m_label; }
    QString chipTooltip() const { return m_tooltip; }
    QColor chipColor() const { return m_chipColor; }
    // What a press does.
    void press();

private:
    void sync(bool force = false);

    QPointer<AppController> m_app;
    bool m_compact;
    QHBoxLayout *m_row;
    QWidget *m_content = nullptr;
    Shown m_shown = Shown::Nothing;
    QString m_label, m_tooltip, m_url;
    QColor m_chipColor;
    QString m_signature;
};

// Opens the pull-request form for the folder shown now; the form acts on that folder only.
FormDialog *createPrDialog(QWidget *context, AppController *app);
