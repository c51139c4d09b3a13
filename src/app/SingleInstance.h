#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running instance per user and data folder, so two processes never write
// the same notes.json. The first instance holds a lock file for its life and
// listens on a local socket; a later launch hands its request over and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Requests a second launch can make; the empty request is "opened again".
    static constexpr auto kReopen = "reopen";
    static constexpr auto kNewNote = "new-note";
    static constexpr auto kSearch = "search";
    static constexpr auto kAllNotes = "all-notes";
    // Write everything and end; the sender then waits until the instance is gone.
    static constexpr auto kQuit = "quit";

    // key: what identifies the instance (the data folder). Files go in runtimeDir.
    SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process became the primary instance (and now listens).
    bool claim();
    // Sends a request to the primary instance; true when it acknowledged.
    bool sendToPrimary(const QString &request, int timeoutMs = 5000);

    QString serverName() const { return m_serverName; }
    QString lockPath() const { return m_lockPath; }

    static QString defaultRuntimeDir();

signals:
    void requestReceived(const QString &request);

private:
    bool listen();

    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
