// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The command line, read before anything needs a display: --help, --version
// and a mistyped option are answered from a terminal or a script alike.
namespace commandline {

struct Parsed
{
    enum class Action {
        Run,     // start, or hand `request` to the running instance
        Help,    // print usage() and end (exit 0)
        Version, // print the version and end (exit 0)
        Invalid, // print `error` and usage line (exit 2)
    };
    Action action = Action::Run;
    // "" (open / reopen), "new-note", "search", "all-notes", "toggle-notes",
    // "settings" or "quit".
    QString request;
    QString error;
};

// arguments: as in argv, the program first. Qt's own options (-platform,
// -display, ...) and the web engine's (after --webEngineArgs) pass.
Parsed parse(const QStringList &arguments);

QString usage();
QString usageLine();

} // namespace commandline
