// SPDX-License-Identifier: GPL-3.0-or-later
// A yardstick for many notes, not a test: the least any Qt program spends to
// show that many windows like a note's (frameless, always on top, note-sized,
// stacked at one place, mapped without taking the focus, eight per turn of
// the event loop as the app opens stored notes), each painting a plain card
// and a line of text. Prints the time from the start of main to the last
// window's first paint, and this process's CPU.
//
//   bench_bare_windows [--count 500] [--mask]
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

QElapsedTimer g_clock;
int g_painted = 0;
int g_count = 0;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool mask)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setAttribute(Qt::WA_ShowWithoutActivating);
        resize(320, 400);
        move(560, 300);
        if (mask) // square notches, a corner mask's cost without its looks
            setMask(QRegion(rect()) - QRegion(0, 0, 12, 12) - QRegion(308, 388, 12, 12));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(30, 30, 34));
        p.setPen(Qt::white);
        p.drawText(16, 40, QStringLiteral("A note"));
        if (m_shown)
            return;
        m_shown = true;
        if (++g_painted == g_count) {
            std::printf("%d windows painted in %.0f ms, CPU %.2f s\n", g_count, g_clock.nsecsElapsed() / 1e6,
                        cpuSeconds());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("count"), QStringLiteral("windows to show"), QStringLiteral("n"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("mask"), QStringLiteral("give each window a shape, as opaque notes have")});
    parser.process(app);
    g_count = std::max(1, parser.value(QStringLiteral("count")).toInt());
    const bool mask = parser.isSet(QStringLiteral("mask"));

    int made = 0;
    QTimer opener;
    opener.setInterval(0);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        for (int i = 0; i < 8 && made < g_count; ++i, ++made)
            (new BareWindow(mask))->show(); // lives until the process ends, as the app's note windows do
        if (made >= g_count)
            opener.stop();
    });
    opener.start();
    return app.exec();
}
