// SPDX-License-Identifier: GPL-3.0-or-later
// How long one note takes to be drawn by Qt: reading its Markdown and laying
// it out (what start-up pays per note before the window is shown), and one
// paint. Notes of 300 to 600 characters with headings, lists, tasks, quotes
// and inline styles, like the app benchmark's notes. Prints medians.

#include "views/NativeNoteText.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The count runs from lo to hi, both included: 5 and 12 give bounded(8), which is 0 to 7, so 5 to
// 12 words. lo must be at least 1, since the capital is set on the first word of the list.
QString sentence(QRandomGenerator &rng, int lo, int hi)
{
    // Static, so the split happens once and not inside each sentence. The space that ends a
    // literal line keeps its last word apart from the first word of the next.
    static const QStringList words =
        QStringLiteral(
            "the a to and of remember check call buy send fix write review plan ask about before after monday friday "
            "tomorrow next week project budget draft email report slides kitchen window tickets train hotel milk eggs")
            .split(u' ');
    QStringList out;
    const int n = lo + int(rng.bounded(hi - lo + 1));
    for (int i = 0; i < n; ++i)
        out << words.at(int(rng.bounded(words.size())));
    out.first()[0] = out.first()[0].toUpper();
    return out.join(u' ') + u'.';
}

// Random blocks are added until the joined text reaches a target of 300 to 599 characters. The
// length is checked before a block is added, so the last one can run past the target. The empty
// string after each block becomes a blank line, without which Markdown could read the next text as
// part of a quote or list item.
QString note(QRandomGenerator &rng)
{
    QStringList lines{QStringLiteral("# Groceries and plans"), QString()};
    const int target = 300 + int(rng.bounded(300));
    while (lines.join(u'\n').size() < target) {
        switch (rng.bounded(5)) {
        case 0:
            lines << sentence(rng, 5, 12) + QStringLiteral(" Some **bold** and *slanted* and `code`.") << QString();
            break;
        case 1:
            for (int i = 0; i < 3; ++i)
                lines << QStringLiteral("- ") + sentence(rng, 2, 6);
            lines << QString();
            break;
        case 2:
            for (int i = 0; i < 3; ++i)
                lines << (i % 2 ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + sentence(rng, 2, 5);
            lines << QString();
            break;
        case 3:
            lines << QStringLiteral("> ") + sentence(rng, 5, 12) << QString();
            break;
        default:
            lines << QStringLiteral("## ") + sentence(rng, 1, 3) << QString();
            break;
        }
    }
    return lines.join(u'\n').trimmed();
}

// Takes a copy, so the sort leaves the caller's samples in order. With 200 samples it returns
// v[100], the upper of the two middle values; with none it returns 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The fixed seed gives the same 50 notes on every run, so results can be compared.
    QRandomGenerator rng(2001);
    std::vector<QString> notes;
    for (int i = 0; i < 50; ++i)
        notes.push_back(note(rng));

    std::vector<double> build, paint, total;
    QImage canvas(320, 800, QImage::Format_ARGB32_Premultiplied);
    for (int round = 0; round < 5; ++round) {
        for (const QString &md : notes) {
            QElapsedTimer t;
            t.start();
            NativeNoteText text;
            text.setWidth(288);
            text.setAccent(QColor(255, 209, 0));
            text.setMarkdown(md);
            // Asking for the height before the clock is read counts any layout put off until then;
            // volatile keeps the store from being dropped.
            volatile int h = text.height();
            (void)h;
            const double built = double(t.nsecsElapsed()) / 1e6;
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            text.paint(&p, QPointF(16, 56));
            p.end();
            const double all = double(t.nsecsElapsed()) / 1e6;
            if (round > 0) { // the first round warms font caches
                build.push_back(built);
                paint.push_back(all - built);
                // Kept as its own series: the median of the sums need not equal the sum of the two
                // medians.
                total.push_back(all);
            }
        }
    }
    std::printf("native note drawing, %zu notes of 300-600 characters, medians over %zu samples\n", notes.size(),
                total.size());
    std::printf("  read Markdown + lay out:  %.3f ms\n", median(build));
    std::printf("  paint (320 px wide):      %.3f ms\n", median(paint));
    std::printf("  build and paint:          %.3f ms (goal: well under 1 ms)\n", median(total));
    return 0;
}
