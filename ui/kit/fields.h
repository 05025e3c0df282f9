#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QTextEdit;
class Pick;
class AppButton;

// The building blocks every form shares. Text fields are plain QLineEdits owned by the form
// (the "text controller" is the field itself); these helpers decorate and arrange them.

// Whether a field row lays its label beside the control, from the width of the window.
bool fieldRowBeside(int windowWidth);

// A labelled form row: the translated label in a 150 column beside the control when the
// window is at least 640 wide, else above it; an optional help line (shown as given) under it.
class FieldRow : public QWidget {
  Q_OBJECT
public:
  FieldRow(const QString &label, QWidget *child, const QString &help = {}, QWidget *parent = nullptr);
  bool labelBeside() const { return m_beside; }
  QLabel *label() const { return m_label; }
  // The window whose width decides: the main window even when the row sits in a dialog.
  QWidget *widthWindow() const;

protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void showEvent(QShowEvent *e) override;

private:
  void relayout();
  QBoxLayout *m_box;
  QLabel *m_label;
  QPointer<QWidget> m_watched;
  bool m_beside = false;
};

// Replaces a field's text only when it differs, so caret, selection and undo survive an
// unchanged refresh.
void setTextKeeping(QLineEdit *edit, const QString &text);
void setTextKeeping(QPlainTextEdit *edit, const QString &text);

// The dense input decoration: placeholder = the translated hint (none for an empty hint).
QLineEdit *dec(QLineEdit *field, const QString &hint = {});
QPlainTextEdit *dec(QPlainTextEdit *field, const QString &hint = {});

// A section caption in capitals with optional trailing controls, wrapping onto more rows.
QWidget *sectionLabel(const QString &text, const QList<QWidget *> &trailing = {}, QWidget *parent = nullptr);

// Suggestions offered for a text: all while it is empty, else those containing it ignoring
// case but not equal to it ignoring case, in their given order.
QStringList suggestionMatches(const QStringList &suggestions, const QString &text);

class SuggestPopup;

// A text field with a list of matching suggestions under it while it has the focus.
class SuggestField : public QWidget {
  Q_OBJECT
public:
  SuggestField(const QStringList &suggestions, const QString &hint = {},
               std::function<void(const QString &)> onChanged = {}, QWidget *parent = nullptr);
  ~SuggestField() override;
  QLineEdit *lineEdit() const { return m_edit; }
  QString text() const { return m_edit->text(); }
  void setSuggestions(const QStringList &s);
  // The open list (or null) and what it offers.
  QWidget *popup() const;
  QStringList shownSuggestions() const { return m_shown; }
  void pick(const QString &suggestion);

protected:
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void refresh();
  void closePopup();
  QLineEdit *m_edit;
  QStringList m_suggestions, m_shown;
  std::function<void(const QString &)> m_onChanged;
  QPointer<SuggestPopup> m_popup;
};

// The role picker: a preset list with "Custom role…", or a free-text field.
class RoleField : public QWidget {
  Q_OBJECT
public:
  explicit RoleField(const QString &initial = {}, std::function<void(const QString &)> onChanged = {},
                     QWidget *parent = nullptr);
  QString text() const { return m_text; }
  bool typing() const { return m_typing; }
  Pick *pick() const { return m_pick; }
  QLineEdit *lineEdit() const { return m_edit; }
  // The marker value of "Custom role…": no role can equal it.
  static QString customMarker();
  // Chooses a value of the list as the person would.
  void choose(const QString &value);
  void showPresets();

private:
  void rebuild();
  QString m_text;
  std::function<void(const QString &)> m_onChanged;
  bool m_typing = false;
  QWidget *m_holder = nullptr;
  Pick *m_pick = nullptr;
  QLineEdit *m_edit = nullptr;
};

// The project-folder field; the "Choose…" button only when the backend is local.
class DirField : public QWidget {
  Q_OBJECT
public:
  // `pickFolder` opens the folder picker and answers the chosen absolute path or none; the
  // default shows the desktop's folder dialog.
  DirField(bool localMode, std::function<void()> onChanged = {},
           std::function<std::optional<QString>(QWidget *)> pickFolder = {}, QWidget *parent = nullptr);
  QLineEdit *lineEdit() const { return m_edit; }
  AppButton *chooseButton() const { return m_choose; }
  void choose();
  static std::optional<QString> defaultPicker(QWidget *parent);

private:
  QLineEdit *m_edit;
  AppButton *m_choose = nullptr;
  std::function<void()> m_onChanged;
  std::function<std::optional<QString>(QWidget *)> m_pick;
};
