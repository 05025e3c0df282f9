#pragma once

#include <QWidget>

#include <QList>

class AppButton;
class AppController;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class SetupModel;
class ToolStatusRow;

// The compact list of agent tools for the settings: one box per agent with its version or
// account, its seal, a "Test" button while it is ready and the last test's result. It owns its
// model, loads once when built and again only on "Check again". Answers update the rows in
// place: focus and text selections in them survive.
class SetupStatusList : public QWidget {
    Q_OBJECT
public:
    explicit SetupStatusList(AppController *app, QWidget *parent = nullptr);
    ~SetupStatusList() override;

    SetupModel *model() const { return m_model; }
    AppButton *checkAgainButton() const { return m_checkAgain; }
    // The row of a tool, or null.
    ToolStatusRow *row(const QString &id) const;
    QStringList rowIds() const;
    // How many times the rows were made anew (tests: an answer with the same tools makes none).
    int rowsMade() const { return m_rowsMade; }

private:
    void sync();
    SetupModel *m_model;
    QProgressBar *m_progress;
    QLabel *m_error;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QList<ToolStatusRow *> m_rowList;
    AppButton *m_checkAgain;
    int m_rowsMade = 0;
};

// One agent's box of the status list.
class ToolStatusRow : public QWidget {
    Q_OBJECT
public:
    ToolStatusRow(SetupModel *model, const QString &id, QWidget *parent = nullptr);
    QString id() const { return m_id; }
    void sync();
    class StatusSeal *seal() const { return m_seal; }
    AppButton *testButton() const { return m_test; }
    class TestResultBox *result() const { return m_result; }
    class ElidedText *subline() const { return m_sub; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SetupModel *m_model;
    QString m_id;
    QLabel *m_name;
    class ElidedText *m_sub;
    class StatusSeal *m_seal;
    AppButton *m_test;
    class TestResultBox *m_result = nullptr;
    QVBoxLayout *m_col;
};
