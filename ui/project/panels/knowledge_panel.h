#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class AppButton;
class AppController;
class CardBox;
class EmptyNote;
class KnowledgeList;
class Pick;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
struct KnowledgeRow;

// The knowledge tab: the editor card, then the session's shared entries. Every change is one
// request; the list shows the result when the next state arrives. A push never touches the
// editor: it only says when the entry being edited changed on the backend meanwhile.
class KnowledgePanel : public QWidget
{
    Q_OBJECT
public:
    explicit KnowledgePanel(AppController *app, QWidget *parent = nullptr);

    static const QStringList &categories();

    QLineEdit *keyField() const { return m_key; }
    QPlainTextEdit *valueField() const { return m_value; }
    Pick *categoryPick() const { return m_pick; }
    AppButton *saveButton() const { return m_save; }
    AppButton *clearButton() const { return m_clear; }
    KnowledgeList *list() const { return m_list; }
    QString category() const { return m_category; }
    const std::optional<QString> &editingKey() const { return m_editing; }
    QString editorTitle() const;
    // The note under the editor when the entry changed on the backend since Edit; empty else.
    QString staleNote() const;
    bool emptyShown() const;
    QString listTitle() const { return m_listTitle; }

    void setCategory(const QString &category);
    void save();
    void reset();
    void edit(const KnowledgeRow &row);
    void askDelete(const KnowledgeRow &row);

private:
    void sync();
    void retitleEditor();

    AppController *m_app;
    QVBoxLayout *m_page = nullptr;
    QPointer<CardBox> m_editorCard;
    QWidget *m_editorBody = nullptr;
    QString m_editorTitle;
    QLineEdit *m_key = nullptr;
    Pick *m_pick = nullptr;
    QPlainTextEdit *m_value = nullptr;
    QLabel *m_stale = nullptr;
    AppButton *m_clear = nullptr;
    AppButton *m_save = nullptr;
    QString m_category = QStringLiteral("context");
    std::optional<QString> m_editing;
    QString m_editBase;   // the value when Edit was pressed
    bool m_saving = false;
    QSet<QString> m_deleting;

    QPointer<CardBox> m_listCard;
    QString m_listTitle;
    QWidget *m_listBody = nullptr;
    KnowledgeList *m_list = nullptr;
    EmptyNote *m_empty = nullptr;
};
