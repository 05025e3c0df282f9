#pragma once

#include "ui/kit/dialogs.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class AppButton;
class AppController;
class QTextBrowser;

// One verdict of the references check, in the fixed order of the table.
struct RefStatus {
    QString key;
    QString symbol;
    QString label;  // English; shown through ::tr
    QColor color;
};
const QList<RefStatus> &refStatuses();
// The row of a status; a missing or unknown one is "error".
const RefStatus &refStatusOf(const QString &key);

// The Markdown report of an answer; `path` when the check was of a project file.
QString refsReport(const QJsonObject &answer, const std::optional<QString> &path);

// Checks the references of a project file (path) or of pasted text (no path). The person is
// told that the text goes to Crossref and PubMed before anything is sent: the paste form says
// so, and a file's check asks first.
void checkReferencesDialog(QWidget *context, AppController *app, const std::optional<QString> &path = std::nullopt);

// The result dialog: sends one refs/check when it opens and shows the verdicts.
class RefsResultDialog : public ModalDialog {
    Q_OBJECT
public:
    // An empty path checks the pasted text instead.
    RefsResultDialog(QWidget *context, AppController *app, const QString &sessionId, const QString &path,
                     const QString &text);
    // "pending", "failed" or "done".
    QString phase() const { return m_phase; }
    QString failureText() const { return m_failure; }
    AppButton *copyButton() const { return m_copy; }
    QTextBrowser *results() const { return m_results; }
    QStringList badgeTexts() const;
    const QJsonObject &answer() const { return m_answer; }

private:
    void setBody(QWidget *w);
    void showAnswer(const QJsonObject &answer);
    void openLink(const QUrl &url);

    QPointer<AppController> m_app;
    std::optional<QString> m_path;
    QString m_phase = QStringLiteral("pending");
    QString m_failure;
    QJsonObject m_answer;
    QWidget *m_body = nullptr;
    QWidget *m_badges = nullptr;
    QTextBrowser *m_results = nullptr;
    AppButton *m_copy = nullptr;
};
