/*
 * Turns requests for a folder, a save path or a text file into Qt dialogs that answer through a
 * callback instead of blocking. A request gets a fresh dialog from makeDialog, sets its mode and
 * starting folder, and hands it to openAndAnswer with a function that turns the chosen path into
 * the answer. A second request cancels the chooser still open, so the earlier caller is answered
 * with none.
 */
#include "host/plugins/dialog_file_picker.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// Opens the chooser and answers once when it closes: none when it was cancelled, else what
// `pick` makes of the chosen file.
template <typename T, typename Pick>
void openAndAnswer(QFileDialog *dialog, QObject *context, std::function<void(std::optional<T>)> done, Pick pick)
{
    // The picker is the connection's context, so the callback is no longer called once the picker
    // is destroyed. The dialog can still be read here because deletion on close waits for the
    // event loop.
    QObject::connect(dialog, &QFileDialog::finished, context, [dialog, done = std::move(done), pick](int code) {
        const QStringList chosen = dialog->selectedFiles();
        if (!done)
            return;
        if (code != QDialog::Accepted || chosen.isEmpty())
            done(std::nullopt);
        else
            done(pick(chosen.first()));
    });
    dialog->open();
}
} // namespace

DialogFilePicker::DialogFilePicker(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

QFileDialog *DialogFilePicker::makeDialog(const QString &title)
{
    // One chooser at a time, as with a modal system panel.
    if (m_dialog)
        m_dialog->reject();
    auto *dialog = new QFileDialog(m_window, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With no window, or one already destroyed, the dialog is modal to the whole application
    // instead.
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    m_dialog = dialog;
    return dialog;
}

void DialogFilePicker::chooseFolder(const QString &confirmButtonText,
                                    std::function<void(std::optional<QString> path)> done)
{
    QFileDialog *dialog = makeDialog(confirmButtonText);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(QDir::homePath());
    if (!confirmButtonText.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, confirmButtonText);
    openAndAnswer(dialog, this, std::move(done), [](const QString &path) { return QFileInfo(path).absoluteFilePath(); });
}

void DialogFilePicker::chooseSaveLocation(const QString &title, const QString &suggestedName,
                                          std::function<void(std::optional<QString> path)> done)
{
    QFileDialog *dialog = makeDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The suggestion may carry a folder: "/data/out/a.txt" starts in /data/out with a.txt filled
    // in, while plain "a.txt" starts in the home folder.
    const QFileInfo suggested(suggestedName);
    dialog->setDirectory(suggested.isAbsolute() ? suggested.absolutePath() : QDir::homePath());
    dialog->selectFile(suggested.fileName());
    openAndAnswer(dialog, this, std::move(done), [](const QString &path) { return QFileInfo(path).absoluteFilePath(); });
}

void DialogFilePicker::openTextFile(const QString &title, const QStringList &nameFilters,
                                    std::function<void(std::optional<OpenedFile> file)> done)
{
    QFileDialog *dialog = makeDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(QDir::homePath());
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    openAndAnswer(dialog, this, std::move(done), [](const QString &path) { return readTextFile(path); });
}

FilePicker::OpenedFile DialogFilePicker::readTextFile(const QString &path)
{
    OpenedFile file;
    file.path = QFileInfo(path).absoluteFilePath();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        file.error = QStringLiteral("%1 could not be opened: %2").arg(file.path, in.errorString());
        return file;
    }
    const QByteArray bytes = in.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this assignment, so hasError must be asked after it. Stateless makes a
    // character cut off at the end of the file an error rather than input to be continued.
    file.text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Half-decoded text is dropped, so a failed read carries the path and an error but no
        // text.
        file.text.clear();
        file.error = QStringLiteral("%1 is not a UTF-8 text file").arg(file.path);
    }
    return file;
}
