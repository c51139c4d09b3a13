// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsDialog.h"

#include "app/Shortcuts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Shows the settings in a dialog and writes each change to AppSettings at once, so there is
// nothing to confirm or cancel. Shortcut edits go to setShortcut(), whose shortcutsChanged signal
// comes back to showShortcuts() to refresh the fields and the status line under each. The status
// text joins the stored key with what the m_state callback reports for the action. Focus moving in
// or out of the shortcut fields is announced through recordingChanged.
QString colorName(NoteColor color)
{
    switch (color) {
    case NoteColor::Default:
        return SettingsDialog::tr("Clear glass");
    case NoteColor::Yellow:
        return SettingsDialog::tr("Yellow");
    case NoteColor::Orange:
        return SettingsDialog::tr("Orange");
    case NoteColor::Rose:
        return SettingsDialog::tr("Rose");
    case NoteColor::Purple:
        return SettingsDialog::tr("Purple");
    case NoteColor::Blue:
        return SettingsDialog::tr("Blue");
    case NoteColor::Teal:
        return SettingsDialog::tr("Teal");
    case NoteColor::Graphite:
        return SettingsDialog::tr("Graphite");
    }
    return QString();
}

} // namespace

// Both groups are built before showShortcuts() runs, because it looks up a field and a status
// label for every action and uses them without a null check.
SettingsDialog::SettingsDialog(AppSettings &settings, StateOf state, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_state(std::move(state))
{
    setWindowTitle(tr("Veltrop Settings"));
    // Above the notes, which stay above every other window.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    // Never smaller than what it holds, as lines under the shortcuts come and go.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(buildShortcuts());
    layout->addWidget(buildNotes());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::RestoreDefaults, this);
    QPushButton *restore = buttons->button(QDialogButtonBox::RestoreDefaults);
    restore->setText(tr("Restore Default Shortcuts"));
    // Push buttons in a dialog are auto-default, so Return could otherwise press this one and
    // reset every shortcut.
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, &m_settings, &AppSettings::restoreDefaultShortcuts);
    // Close has the reject role, so pressing it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(&m_settings, &AppSettings::shortcutsChanged, this, &SettingsDialog::showShortcuts);
    showShortcuts();
}

SettingsDialog::~SettingsDialog()
{
    // A field losing the keyboard as the dialog goes would finish its edit
    // into a dialog half taken down.
    for (QKeySequenceEdit *edit : std::as_const(m_edits)) {
        // The fields are children that QWidget's destructor deletes, after m_edits is gone;
        // eventFilter() walks that map and the editingFinished handler calls into this dialog.
        edit->removeEventFilter(this);
        edit->disconnect(this);
    }
    // With the filters gone no focus event will report the end of recording, so it is sent here
    // while the object is still whole.
    emit recordingChanged(false);
}

QWidget *SettingsDialog::buildShortcuts()
{
    auto *box = new QGroupBox(tr("Shortcuts that work in every program"), this);
    auto *grid = new QGridLayout(box);
    int row = 0;
    // Each action takes two grid rows, the field and its status: the first uses rows 0 and 1, the
    // second 2 and 3.
    for (DesktopAction action : kDesktopActions) {
        auto *edit = new QKeySequenceEdit(box);
        edit->setAccessibleName(AppSettings::actionTitle(action));
        auto *label = new QLabel(AppSettings::actionTitle(action) + QLatin1Char(':'), box);
        label->setBuddy(edit);
        auto *clear = new QPushButton(tr("Clear"), box);
        // Return in a field must not clear a shortcut.
        clear->setAutoDefault(false);
        clear->setAccessibleName(tr("Clear %1").arg(AppSettings::actionTitle(action)));
        auto *status = new QLabel(box);
        status->setWordWrap(true);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(clear, row, 2);
        // Spans the field and Clear columns, so a long text wraps under both.
        grid->addWidget(status, row + 1, 1, 1, 2);
        row += 2;
        m_edits.insert(action, edit);
        m_statuses.insert(action, status);
        edit->installEventFilter(this);
        // One combination: the edit waits a moment for more, then finishes.
        connect(edit, &QKeySequenceEdit::editingFinished, this, [this, action, edit] {
            const QKeySequence key = edit->keySequence();
            // setShortcut() emits nothing when the first combination is the stored one, so
            // showShortcuts() is called here as well and doesn't depend on the signal.
            m_settings.setShortcut(action, key.isEmpty() ? QKeySequence() : QKeySequence(key[0]));
            showShortcuts();
        });
        // The field is emptied through the shortcutsChanged signal, not directly.
        connect(clear, &QPushButton::clicked, this, [this, action] { m_settings.setShortcut(action, QKeySequence()); });
    }
    return box;
}

QWidget *SettingsDialog::buildNotes()
{
    auto *box = new QGroupBox(tr("Notes"), this);
    auto *form = new QFormLayout(box);
    // Kept as a member because setStartAtLogin() sets it from outside; the other controls here are
    // filled once from the settings.
    m_startAtLogin = new QCheckBox(tr("Start Veltrop at login"), box);
    connect(m_startAtLogin, &QCheckBox::toggled, this, &SettingsDialog::startAtLoginToggled);
    form->addRow(m_startAtLogin);

    auto *color = new QComboBox(box);
    // The raw value travels as item data, so the stored colour does not depend on the translated
    // name or the item's position.
    for (NoteColor c : allNoteColors())
        color->addItem(colorName(c), rawValue(c));
    // Selected before the signal is connected, so opening the dialog doesn't count as a choice.
    // The check boxes below follow the same order.
    color->setCurrentIndex(color->findData(rawValue(m_settings.newNoteColor())));
    connect(color, &QComboBox::currentIndexChanged, this, [this, color] {
        m_settings.setNewNoteColor(noteColorFromRawValue(color->currentData().toString()).value_or(NoteColor::Default));
    });
    form->addRow(tr("Colour of new notes:"), color);

    auto *skip = new QCheckBox(tr("Keep notes out of the taskbar and window switcher"), box);
    skip->setChecked(m_settings.skipTaskbar());
    connect(skip, &QCheckBox::toggled, &m_settings, &AppSettings::setSkipTaskbar);
    form->addRow(skip);
    auto *all = new QCheckBox(tr("Show notes on all workspaces"), box);
    all->setChecked(m_settings.allWorkspaces());
    connect(all, &QCheckBox::toggled, &m_settings, &AppSettings::setAllWorkspaces);
    form->addRow(all);
    return box;
}

void SettingsDialog::setStartAtLogin(bool enabled)
{
    // Showing the present state must not look like a click: unblocked, a changed value would emit
    // startAtLoginToggled.
    const QSignalBlocker quiet(m_startAtLogin);
    m_startAtLogin->setChecked(enabled);
}

void SettingsDialog::showShortcuts()
{
    for (DesktopAction action : kDesktopActions) {
        QKeySequenceEdit *edit = m_edits.value(action);
        // A field that has the keyboard and holds something is left alone, so a refresh can't
        // overwrite a combination being typed. A focused but empty field is still filled.
        if (!edit->hasFocus() || edit->keySequence().isEmpty()) {
            // Keeps the new text from being signalled as an edit by the user.
            const QSignalBlocker quiet(edit);
            edit->setKeySequence(m_settings.shortcut(action));
        }
    }
    // Runs for all actions even when one field was skipped, since changing one shortcut can start
    // or end a clash with another.
    showShortcutStates();
}

void SettingsDialog::showShortcutStates()
{
    for (DesktopAction action : kDesktopActions) {
        // Without a callback an empty state is used, which leaves only the lines that follow from
        // the key itself.
        const QString text = statusText(m_settings.shortcut(action), m_state ? m_state(action) : ShortcutState{},
                                        m_settings.sharedWith(action));
        QLabel *status = m_statuses.value(action);
        status->setText(text);
        // An empty label would still take up room in the grid, so it is hidden.
        status->setVisible(!text.isEmpty());
        // Gives screen readers the status along with the field it belongs to.
        m_edits.value(action)->setAccessibleDescription(text);
    }
}

// Builds the line under a field, with the gravest matter deciding. No key gives no text, and a
// clash with another action is reported alone. Otherwise the note about use inside notes may be
// followed by either a problem or the differing key that was granted, never both.
QString SettingsDialog::statusText(const QKeySequence &key, const ShortcutState &state,
                                   std::optional<DesktopAction> sharedWith)
{
    if (key.isEmpty())
        return QString();
    QStringList lines;
    if (sharedWith)
        return tr("Also set for \u201c%1\u201d.").arg(AppSettings::actionTitle(*sharedWith));
    const QKeyCombination combo = key[0];
    // Any result but None means the same combination already does something inside a note.
    if (shortcutFor(combo.keyboardModifiers(), combo.key()) != ShortcutAction::None)
        lines << tr("Veltrop also uses %1 inside notes; set here, no program gets it.")
                     .arg(key.toString(QKeySequence::NativeText));
    // A problem hides the granted key. Without one, the key is mentioned only when its text
    // differs from the native text of the stored one: for Ctrl+Alt+N, a grant of "Ctrl+Alt+N" adds
    // nothing, while "Meta+N" is shown.
    if (!state.problem.isEmpty())
        lines << tr("Does not work: %1.").arg(state.problem);
    else if (!state.granted.isEmpty() && state.granted != key.toString(QKeySequence::NativeText))
        lines << tr("The desktop gave it as %1.").arg(state.granted);
    return lines.join(QLatin1Char(' '));
}

// Watches the shortcut fields for focus changes. It emits on every such event without comparing
// with the last value, so receivers may get the same one twice in a row.
bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        bool recording = false;
        // All fields are asked, not just the one that got the event, because the keyboard may have
        // moved from one field to another and recording then goes on.
        for (QKeySequenceEdit *edit : std::as_const(m_edits))
            recording = recording || edit->hasFocus();
        emit recordingChanged(recording);
    }
    // The event is passed on, so the field still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}
