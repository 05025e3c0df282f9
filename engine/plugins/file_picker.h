#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The system's file and folder choosers. Each call opens a modal chooser over the main window
// and answers once, on a later turn of the event loop: with the choice, or none when cancelled.
class FilePicker
{
public:
    static constexpr const char *pluginKey = "velquora.file_picker";

    struct OpenedFile
    {
        QString path;
        QString text;
        // Set (and text empty) when the chosen file could not be read as UTF-8 text.
        QString error;
    };

    virtual ~FilePicker() = default;

    // Absolute path of the chosen folder; confirmButtonText labels the accept button.
    virtual void chooseFolder(const QString &confirmButtonText,
                              std::function<void(std::optional<QString> path)> done) = 0;

    // Absolute path to save to, starting at suggestedName (a name or a path).
    virtual void chooseSaveLocation(const QString &title, const QString &suggestedName,
                                    std::function<void(std::optional<QString> path)> done) = 0;

    // Lets the person pick one file and reads it as UTF-8 text; a file that cannot be read
    // comes back with its error set rather than as none. nameFilters follow
    // QFileDialog's format ("Keys (*.p8 *.pem)"); empty means every file.
    virtual void openTextFile(const QString &title, const QStringList &nameFilters,
                              std::function<void(std::optional<OpenedFile> file)> done) = 0;
};
