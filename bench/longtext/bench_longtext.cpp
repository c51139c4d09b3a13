// SPDX-License-Identifier: GPL-3.0-or-later
// How long a huge note takes from its text to its first picture in the Qt
// drawing (read, lay out, paint one window's worth): what start-up pays for
// it before the note's window can show.
//
//   bench_longtext [--max-kb N] [case ...]
//
// Cases larger than --max-kb (default: all) are left out, so a slow build
// can be measured on the small ones only.

#include "views/NativeNoteText.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString repeated(const QString &unit, qsizetype bytes)
{
    QString out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    out.truncate(bytes);
    return out;
}

struct Case
{
    const char *name;
    qsizetype bytes;
    std::function<QString(qsizetype)> make;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    qsizetype maxBytes = -1;
    QStringList only;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--max-kb") && i + 1 < args.size())
            maxBytes = args[++i].toLongLong() * 1024;
        else
            only << args[i];
    }
    const auto word = [](qsizetype n) { return repeated(QStringLiteral("abcdefghij"), n); };
    const auto spaced = [](qsizetype n) { return repeated(QStringLiteral("lorem ipsum dolor sit amet "), n); };
    const auto lines = [](qsizetype n) { return repeated(QStringLiteral("a short line\n"), n); };
    const auto items = [](qsizetype n) { return repeated(QStringLiteral("- an item\n"), n); };
    const auto paragraphs = [](qsizetype n) {
        return repeated(QStringLiteral("Some **bold** text and a [link](https://example.com) here.\n\n"), n);
    };
    const std::vector<Case> cases = {
        {"word-100k", 100 * 1024, word},
        {"word-200k", 200 * 1024, word},
        {"word-400k", 400 * 1024, word},
        {"word-1m", 1024 * 1024, word},
        {"word-8m", 8 * 1024 * 1024, word},
        {"line-1m", 1024 * 1024, spaced},
        {"lines-100k", 100000 * 13, lines},
        {"list-100k", 100000 * 10, items},
        {"paragraphs-150k", 150 * 1024, paragraphs},
        {"note-100m", 100 * 1024 * 1024, spaced},
    };
    QImage canvas(320, 900, QImage::Format_ARGB32_Premultiplied);
    std::printf("%-16s %10s %10s %10s %10s %8s\n", "case", "KB", "read+lay", "paint", "height", "count");
    for (const Case &c : cases) {
        if ((maxBytes >= 0 && c.bytes > maxBytes) || (!only.isEmpty() && !only.contains(QLatin1String(c.name))))
            continue;
        const QString text = c.make(c.bytes);
        QElapsedTimer t;
        t.start();
        NativeNoteText native;
        native.setWidth(288);
        native.setMarkdown(text);
        const int height = native.height();
        const int count = native.characterCount();
        const double laid = double(t.nsecsElapsed()) / 1e6;
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setClipRect(QRect(16, 56, 288, 800));
        native.paint(&p, QPointF(16, 56));
        p.end();
        const double painted = double(t.nsecsElapsed()) / 1e6 - laid;
        std::printf("%-16s %10lld %8.0fms %8.0fms %10d %8d\n", c.name, (long long)(c.bytes / 1024), laid, painted,
                    height, count);
        std::fflush(stdout);
    }
    return 0;
}
