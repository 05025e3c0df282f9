#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class AppButton;
class AppController;
class EmptyNote;

// "No preview for this file type." with Open in browser and Download. `reason`, when given,
// replaces the note (a file too large to preview).
class NoPreview : public QWidget {
    Q_OBJECT
public:
    NoPreview(AppController *app, const QString &path, const QUrl &openUrl, const QUrl &downloadUrl,
              const QString &reason = {}, QWidget *parent = nullptr);
    AppButton *openButton() const { return m_open; }
    AppButton *downloadButton() const { return m_download; }
    QString noteText() const;

private:
    QPointer<AppController> m_app;
    EmptyNote *m_note;
    AppButton *m_open;
    AppButton *m_download;
};
