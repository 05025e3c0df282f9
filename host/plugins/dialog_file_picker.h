#pragma once

#include "engine/plugins/file_picker.h"

#include <QObject>
#include <QPointer>

#include <QFileDialog>
class QWidget;

// The file and folder choosers on QFileDialog, opened window-modal over the main window.
class DialogFilePicker : public QObject, public FilePicker
{
    Q_OBJECT

public:
    explicit DialogFilePicker(QWidget *window, QObject *parent = nullptr);

    void chooseFolder(const QString &confirmButtonText,
                      std::function<void(std::optional<QString> path)> done) override;
    void chooseSaveLocation(const QString &title, const QString &suggestedName,
                            std::function<void(std::optional<QString> path)> done) override;
    void openTextFile(const QString &title, const QStringList &nameFilters,
                      std::function<void(std::optional<OpenedFile> file)> done) override;

    // The dialog that is open now, if any (for tests and for closing it with the window).
    QFileDialog *currentDialog() const { return m_dialog; }

    static OpenedFile readTextFile(const QString &path);

private:
    QFileDialog *makeDialog(const QString &title);

    QPointer<QWidget> m_window;
    QPointer<QFileDialog> m_dialog;
};
