// SPDX-License-Identifier: GPL-3.0-or-later
// Writes each argument as a trace line, then ends at once, without the
// flushing a normal exit does: a line must be out by then.
#include "platform/Trace.h"

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        trace::line(QString::fromLocal8Bit(argv[i]));
    std::_Exit(0);
}
