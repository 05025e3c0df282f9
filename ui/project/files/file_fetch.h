#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkReply;
class QSaveFile;

// One GET of a file of the backend, into memory (with a size cap) or streamed into a file.
//
// The access token travels in the Authorization header only: the "token" query item of the URL
// is removed before the request leaves, so no address that a log, a redirect or another program
// sees carries it. A transfer that makes no progress for `stallMs` fails. A file target is
// written through QSaveFile: it replaces the existing file only once every byte has arrived, so
// a failed or cancelled download leaves the old file as it was.
class FileFetch : public QObject {
    Q_OBJECT
public:
    struct Options {
        qint64 maxBytes = -1;  // memory target: stop with tooLarge() beyond this many bytes
        QString saveTo;        // non-empty: stream the body into this file instead of memory
        int stallMs = -1;      // -1: defaultStallMs()
    };

    // Starts at once; finished() follows exactly once, from the event loop.
    FileFetch(const QUrl &url, const QString &token, const Options &options, QObject *parent = nullptr);
    ~FileFetch() override;

    static QUrl withoutToken(const QUrl &url);
    static int defaultStallMs();
    static void setDefaultStallMs(int ms);

    bool ok() const { return m_ok; }
    bool tooLarge() const { return m_tooLarge; }
    int status() const { return m_status; }
    // The failure: the server's "error", else "HTTP " and the status, else the transport's text.
    QString error() const { return m_error; }
    const QByteArray &body() const { return m_body; }
    qint64 received() const { return m_received; }
    // Whether it has ended, by finishing, failing or being cancelled.
    bool isFinished() const { return m_done; }
    void abort();

Q_SIGNALS:
    void finished();

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &error);
    void settle();

    Options m_options;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QTimer m_stall;
    QByteArray m_body;
    QByteArray m_errorBody;
    qint64 m_received = 0;
    int m_status = 0;
    bool m_ok = false;
    bool m_tooLarge = false;
    bool m_done = false;
    QString m_error;
};
