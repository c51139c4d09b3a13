// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Settings.h"
#include "app/SettingsDialog.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DesktopAction)

class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and also before each data row. Assigning the new
    // directory deletes the previous one with its files, so no row can see settings another row
    // wrote.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // What is kept survives a new settings object (a restart), and the
    // defaults stand until changed.
    void keptAcrossRestarts_data()
    {
        // Names the one setting a row changes. The others must still read as defaults after the
        // restart, which catches a save that touches more than it should.
        QTest::addColumn<QString>("what");
        QTest::newRow("shortcut changed") << u"shortcut"_s;
        QTest::newRow("shortcut cleared") << u"cleared"_s;
        QTest::newRow("new note colour") << u"colour"_s;
        QTest::newRow("taskbar") << u"taskbar"_s;
        QTest::newRow("workspaces") << u"workspaces"_s;
    }
    void keptAcrossRestarts()
    {
        QFETCH(QString, what);
        // The Veltrop folder does not exist in the fresh directory, so keeping a setting has to
        // work when the parent folder is missing.
        const QString path = m_dir->filePath(u"Veltrop/settings.conf"_s);
        {
            // The inner block ends this object's life before the same path is opened again, which
            // is what stands in for a restart.
            AppSettings fresh(path);
            QCOMPARE(fresh.shortcut(DesktopAction::ToggleNotes), QKeySequence(u"Ctrl+Alt+H"_s));
            QCOMPARE(fresh.newNoteColor(), NoteColor::Default);
            QVERIFY(fresh.skipTaskbar());
            QVERIFY(!fresh.allWorkspaces());
            if (what == "shortcut"_L1)
                fresh.setShortcut(DesktopAction::ToggleNotes, QKeySequence(u"Meta+Shift+J"_s));
            else if (what == "cleared"_L1)
                fresh.setShortcut(DesktopAction::ToggleNotes, QKeySequence());
            else if (what == "colour"_L1)
                fresh.setNewNoteColor(NoteColor::Teal);
            else if (what == "taskbar"_L1)
                fresh.setSkipTaskbar(false);
            else
                fresh.setAllWorkspaces(true);
        }
        AppSettings again(path);
        // A cleared shortcut has to be kept as a value of its own. If it were treated as not set,
        // the "cleared" row would read back Ctrl+Alt+H instead of an empty sequence.
        QCOMPARE(again.shortcut(DesktopAction::ToggleNotes), what == "shortcut"_L1  ? QKeySequence(u"Meta+Shift+J"_s)
                                                             : what == "cleared"_L1 ? QKeySequence()
                                                                                    : QKeySequence(u"Ctrl+Alt+H"_s));
        QCOMPARE(again.newNoteColor(), what == "colour"_L1 ? NoteColor::Teal : NoteColor::Default);
        // The taskbar setting starts true and the workspaces one false, hence the opposite
        // comparisons: only the row that flips a setting expects the other value.
        QCOMPARE(again.skipTaskbar(), what != "taskbar"_L1);
        QCOMPARE(again.allWorkspaces(), what == "workspaces"_L1);
        // Other actions keep their defaults.
        QCOMPARE(again.shortcut(DesktopAction::NewNote), QKeySequence(u"Ctrl+Alt+N"_s));
    }

    void restoreDefaultsBringsBackEveryShortcut()
    {
        AppSettings settings(m_dir->filePath(u"s.conf"_s));
        settings.setShortcut(DesktopAction::NewNote, QKeySequence());
        // This is the default of NewNote, which was just cleared. Restoring therefore has to undo
        // both an empty shortcut and one borrowed from another action.
        settings.setShortcut(DesktopAction::SearchAllNotes, QKeySequence(u"Ctrl+Alt+N"_s));
        // The spy starts after the two setters, so it counts only what the restore emits: one
        // signal for the whole set, not one for each action.
        QSignalSpy changed(&settings, &AppSettings::shortcutsChanged);
        settings.restoreDefaultShortcuts();
        QCOMPARE(changed.size(), 1);
        for (DesktopAction action : kDesktopActions)
            QCOMPARE(settings.shortcut(action), AppSettings::defaultShortcut(action));
        // Opened while the first object is still alive, so the restored defaults must be readable
        // without waiting for its destructor.
        AppSettings again(m_dir->filePath(u"s.conf"_s));
        QCOMPARE(again.shortcut(DesktopAction::NewNote), AppSettings::defaultShortcut(DesktopAction::NewNote));
    }

    // What the line under a shortcut says.
    void statusText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("granted");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("expected"); // a part of it; empty: nothing said
        // Nothing is said when the granted text equals the wanted key. In the "given as another"
        // row Super+N differs from Ctrl+Alt+N, so the text has to name what was granted.
        QTest::newRow("working") << u"Ctrl+Alt+N"_s << QString() << u"Ctrl+Alt+N"_s << false << QString();
        QTest::newRow("cleared") << QString() << QString() << QString() << false << QString();
        QTest::newRow("held elsewhere") << u"Ctrl+Alt+N"_s << u"another program uses it"_s << QString() << false
                                        << u"another program uses it"_s;
        QTest::newRow("given as another") << u"Ctrl+Alt+N"_s << QString() << u"Super+N"_s << false << u"Super+N"_s;
        QTest::newRow("twice") << u"Ctrl+Alt+N"_s << QString() << QString() << true << u"Also set for"_s;
        // Granted exactly as asked, yet still worth a remark, because Ctrl+N also acts inside a
        // note.
        QTest::newRow("one of ours in notes") << u"Ctrl+N"_s << QString() << u"Ctrl+N"_s << false << u"inside notes"_s;
    }
    void statusText()
    {
        QFETCH(QString, key);
        QFETCH(QString, problem);
        QFETCH(QString, granted);
        QFETCH(bool, shared);
        QFETCH(QString, expected);
        // The table holds a plain bool and this call turns it into the optional action that shares
        // the key. Which action it is doesn't matter here, as the row looks only for "Also set
        // for".
        const QString text =
            SettingsDialog::statusText(QKeySequence(key), ShortcutState{problem, granted},
                                       shared ? std::optional<DesktopAction>(DesktopAction::NewNote) : std::nullopt);
        // Every string contains the empty string, so the rows that expect silence need an exact
        // comparison; contains() would pass them whatever was returned.
        if (expected.isEmpty())
            QCOMPARE(text, QString());
        else
            QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // The dialog applies a change at once, shows the desktop's refusal, and
    // follows Restore Defaults.
    void dialogAppliesAndShows()
    {
        AppSettings settings(m_dir->filePath(u"d.conf"_s));
        // Stands in for the desktop: it refuses ToggleNotes and reports neither a problem nor a
        // grant for the rest, so the test registers no real global shortcut.
        SettingsDialog dialog(settings, [](DesktopAction action) {
            return action == DesktopAction::ToggleNotes ? ShortcutState{u"another program uses it"_s, {}}
                                                        : ShortcutState{};
        });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.shortcutStatus(DesktopAction::ToggleNotes)->text().contains(u"another program uses it"_s));
        QVERIFY(dialog.shortcutStatus(DesktopAction::NewNote)->text().isEmpty());

        QKeySequenceEdit *edit = dialog.shortcutEdit(DesktopAction::NewNote);
        edit->setFocus();
        edit->clear();
        QTest::keyClick(edit, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // The edit finishes a moment after the last key.
        QTRY_COMPARE(settings.shortcut(DesktopAction::NewNote), QKeySequence(u"Ctrl+Alt+J"_s));

        // Changed behind the dialog's back, to the key NewNote was just given. The dialog has to
        // pick this up from the settings and report the clash without being reopened.
        settings.setShortcut(DesktopAction::SearchAllNotes, QKeySequence(u"Ctrl+Alt+J"_s));
        QVERIFY(dialog.shortcutStatus(DesktopAction::SearchAllNotes)->text().contains(u"Also set for"_s));

        // The defaults differ again, Ctrl+Alt+N and Ctrl+Alt+F, so both the edit and the line
        // under it must follow and the clash message must go.
        settings.restoreDefaultShortcuts();
        QCOMPARE(dialog.shortcutEdit(DesktopAction::SearchAllNotes)->keySequence(), QKeySequence(u"Ctrl+Alt+F"_s));
        QVERIFY(dialog.shortcutStatus(DesktopAction::SearchAllNotes)->text().isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(SettingsTest)
#include "tst_Settings.moc"
