#pragma once

// The git diff of one changed file: a header with the file's name, "Preview" and an optional
// close button, and the diff itself. The pane asks for its diff once, when it is made; a host
// that shows another file (or another folder's file) makes a new pane.

#include "ui/work/changes/changes_logic.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class AppController;
class DiffView;
class EmptyNote;
class QLabel;
class QStackedWidget;

class DiffPane : public QWidget
{
    Q_OBJECT
public:
    enum class State { Waiting, Failed, Nothing, Binary, NoText, Diff };

    DiffPane(AppController *app, const ChangedFile &file, std::function<void()> onClose = {},
             QWidget *parent = nullptr);

    const ChangedFile &file() const { return m_file; }
    State state() const { return m_state; }
    QString title() const;
    // The note shown instead of a diff (error, binary, no text changes).
    QString noteText() const;
    DiffView *view() const { return m_view; }
    bool truncatedShown() const;
    AppButton *previewButton() const { return m_preview; }
    AppButton *closeButton() const { return m_close; }

    // Rows shown in the diff pane at most.
    static constexpr int maxRows = 20000;

private:
    void present(const std::optional<QJsonObject> &answer, const QString &error);
    void retranslate();

    QPointer<AppController> m_app;
    ChangedFile m_file;
    std::function<void()> m_onClose;
    State m_state = State::Waiting;
    QString m_error;  // untranslated, as the request failed
    QLabel *m_title;
    AppButton *m_preview = nullptr;
    AppButton *m_close = nullptr;
    QStackedWidget *m_body;
    QWidget *m_waiting;
    EmptyNote *m_note;
    QWidget *m_nothing;
    QWidget *m_diffPage = nullptr;
    DiffView *m_view = nullptr;
    QLabel *m_truncated = nullptr;
};
