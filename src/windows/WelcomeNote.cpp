// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WelcomeNote.h"

#include <QStringList>

namespace welcome {

// Builds the first note's Markdown text, one list entry per line. The platform is picked at
// compile time here, with Linux standing for whatever is neither macOS nor Windows, and handed to
// the overload. That one depends on its argument alone, so each platform's wording can be produced
// on any build.
QString text()
{
#if defined(Q_OS_MACOS)
    return text(Platform::MacOS);
#elif defined(Q_OS_WIN)
    return text(Platform::Windows);
#else
    return text(Platform::Linux);
#endif
}

QString text(Platform platform)
{
    const QString dash = QString(QChar(0x2014));
    // For 'N' and "New note" this gives "Ctrl+N", a spaced em dash, then "New note"; on macOS the
    // Command sign stands directly before the letter.
    const auto shortcut = [&](QChar key, const QString &what) {
        const QString keys = platform == Platform::MacOS ? QString(QChar(0x2318)) + key : QStringLiteral("Ctrl+") + key;
        return keys + u' ' + dash + u' ' + what;
    };
    const QString platformName = platform == Platform::MacOS     ? QStringLiteral("macOS")
                                 : platform == Platform::Windows ? QStringLiteral("Windows")
                                                                 : QStringLiteral("Linux");
    // The empty entries become blank lines once joined. Markdown would otherwise run neighbouring
    // shortcuts together into one paragraph; the tips are list items and need none between them.
    const QStringList lines{
        QStringLiteral("# Welcome to Veltrop"),
        QString(),
        QStringLiteral("Your lightweight floating notes app for %1. Notes float above all other windows so "
                       "they're always in view.")
            .arg(platformName),
        QString(),
        QStringLiteral("## Shortcuts"),
        QString(),
        shortcut(u'N', QStringLiteral("New note")),
        QString(),
        shortcut(u'F', QStringLiteral("Search all notes")),
        QString(),
        shortcut(u'P', QStringLiteral("Pin / unpin above all windows")),
        QString(),
        shortcut(u'Q', QStringLiteral("Close note")),
        QString(),
        QStringLiteral("## Tips"),
        QString(),
        QStringLiteral("- Hover over a note to reveal the toolbar and color picker"),
        QStringLiteral("- Select text to bring up the format bar"),
        QStringLiteral("- Drag a note by its top bar to move it"),
        QStringLiteral("- Click the color dot to change the note theme"),
    };
    return lines.join(u'\n');
}

} // namespace welcome
