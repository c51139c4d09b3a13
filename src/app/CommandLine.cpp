// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

namespace commandline {

namespace {

// Turns the argument list into one action and at most one request, or an error text to print. A
// single pass in parse() goes through the arguments in order: help, version and a bad argument end
// it at once, a request is noted and the pass goes on, and options meant for Qt are stepped over.
// The two Qt lists and the request table only feed that pass. Nothing is printed or started here;
// the caller acts on the result.
struct Request
{
    const char *option;
    const char *request;
};

// The request must be its option without the two dashes: the conflict message in parse() rebuilds
// the first option by putting "--" before the stored request.
constexpr Request kRequests[] = {
    {"--new-note", "new-note"},         {"--search", "search"},     {"--all-notes", "all-notes"},
    {"--toggle-notes", "toggle-notes"}, {"--settings", "settings"}, {"--quit", "quit"},
};

// Options QApplication takes for itself, with one or two dashes; those in
// the first list take a value (also written as -option=value).
const QStringList &qtOptionsWithValue()
{
    // Names stand without dashes because parse() strips them before looking here.
    static const QStringList options{
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("display"),         QStringLiteral("session"),
        QStringLiteral("style"),           QStringLiteral("stylesheet"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"),     QStringLiteral("name"),
        QStringLiteral("title"),           QStringLiteral("geometry"),
        QStringLiteral("qmljsdebugger"),
    };
    return options;
}

// Flags that stand alone; parse() takes them only without "=", so "-sync" passes and "-sync=1" is
// an unknown option.
const QStringList &qtFlags()
{
    static const QStringList options{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                     QStringLiteral("dograb"), QStringLiteral("sync")};
    return options;
}

} // namespace

QString usageLine()
{
    return QStringLiteral(
        "Usage: veltrop [--new-note | --search | --all-notes | --toggle-notes | --settings | --quit | --version | "
        "--help]");
}

QString usage()
{
    return usageLine()
           + QStringLiteral("\n"
                            "Starts Veltrop, or hands the request to the Veltrop already running.\n"
                            "  --new-note      create a note and show it\n"
                            "  --search        open the all-notes panel with its search field\n"
                            "  --all-notes     show the all-notes panel (the tray's \"All Notes\")\n"
                            "  --toggle-notes  hide every note, or show the hidden notes again\n"
                            "  --settings      open the Settings window\n"
                            "  --quit          save everything and quit the running Veltrop\n"
                            "  --version       print the version\n"
                            "  --help          show this text\n");
}

// Where the action is Invalid or Help, the request may still hold what an earlier argument set, so
// the action has to be looked at first.
Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    // The first argument that settles the matter wins: "--new-note --help" gives Help, but
    // "--bogus --help" gives Invalid, since the bad option is met first.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            parsed.action = Parsed::Action::Help;
            return parsed;
        }
        if (arg == QLatin1String("--version")) {
            parsed.action = Parsed::Action::Version;
            return parsed;
        }
        // Everything after it is the web engine's.
        if (arg == QLatin1String("--webEngineArgs"))
            break;
        bool known = false;
        for (const Request &r : kRequests) {
            // The same request given twice is accepted. "--new-note --quit" stops at the second
            // with "--quit cannot be combined with --new-note".
            if (arg == QLatin1String(r.option)) {
                // Two different requests at once: which one was meant is unclear.
                if (!parsed.request.isEmpty() && parsed.request != QLatin1String(r.request)) {
                    parsed.action = Parsed::Action::Invalid;
                    parsed.error = QStringLiteral("veltrop: %1 cannot be combined with --%2").arg(arg, parsed.request);
                    return parsed;
                }
                parsed.request = QLatin1String(r.request);
                known = true;
            }
        }
        if (known)
            continue;
        // At most two dashes come off. A plain word leaves the name empty, so "platform" without a
        // dash is not mistaken for the Qt option.
        QString name = arg;
        if (name.startsWith(QLatin1String("--")))
            name.remove(0, 2);
        else if (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        else
            name.clear();
        // "-platform=xcb" is cut at the "=" to "platform" and carries its value with it;
        // "-platform xcb" has no "=", so the next argument is skipped as the value, whatever it
        // looks like.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const QString bare = equals >= 0 ? name.left(equals) : name;
        if (!bare.isEmpty() && qtOptionsWithValue().contains(bare)) {
            if (equals < 0)
                ++i; // its value
            // Only the skip above can push i past the end, when the option came last with no
            // value. arg still refers to the option itself, so the message names it.
            if (i < arguments.size())
                continue;
            parsed.action = Parsed::Action::Invalid;
            parsed.error = QStringLiteral("veltrop: option '%1' needs a value").arg(arg);
            return parsed;
        }
        if (!bare.isEmpty() && equals < 0 && qtFlags().contains(bare))
            continue;
        parsed.action = Parsed::Action::Invalid;
        parsed.error = arg.startsWith(QLatin1Char('-')) ? QStringLiteral("veltrop: unknown option '%1'").arg(arg)
                                                        : QStringLiteral("veltrop: unexpected argument '%1'").arg(arg);
        return parsed;
    }
    return parsed;
}

} // namespace commandline
