// SPDX-License-Identifier: GPL-3.0-or-later
// Holds one unsaved change until it is told to end, by a signal or by "quit" on stdin.
// Its save timer never fires, so only the exit path can write the file.
#include "models/NoteStore.h"
#include "models/SaveOnExit.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

class NeverFiringTimer final : public SaveTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()>) override { m_pending = true; }
    void cancel() override { m_pending = false; }
    bool isPending() const override { return m_pending; }

private:
    bool m_pending = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QFile::decodeName(argv[1]);
    NoteStore store(path, nullptr, std::make_unique<NeverFiringTimer>());
    SaveOnExit saveOnExit(&store);

    const Note note = store.createNote();
    store.update(note.id, QString::fromUtf8(argv[2]));
    if (QFile::exists(path) || !store.hasPendingSave())
        return 3;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0 && QByteArray(buffer, int(n)).startsWith("quit"))
            QCoreApplication::quit();
        else if (n <= 0)
            input.setEnabled(false);
    });

    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
