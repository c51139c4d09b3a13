// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/NoteSession.h"

#include "editor/PageEditor.h"
#include "models/NoteStore.h"

#include <QCoreApplication>

namespace {

QString untitled()
{
    return QCoreApplication::translate("NoteView", "New Note");
}

} // namespace

NoteSession::NoteSession(const QUuid &noteID, NoteStore *store, QObject *parent)
    : QObject(parent)
    , m_noteID(noteID)
    , m_store(store)
{
    // The stored text is there before the note appears, so its native
    // drawing (and the window's first size) shows it.
    const std::optional<Note> note = store ? store->note(noteID) : std::nullopt;
    setSessionText(note ? note->content : QString());
    m_color = note ? note->noteColor : NoteColor::Default;
    m_title = note ? note->title() : untitled();
    if (store)
        connect(store, &NoteStore::saveFailureChanged, this, &NoteSession::saveFailureChanged);
}

QString NoteSession::saveFailure() const
{
    return m_store ? m_store->saveFailure() : QString();
}

void NoteSession::load()
{
    const std::optional<Note> note = m_store ? m_store->note(m_noteID) : std::nullopt;
    setSessionText(note ? note->content : QString());
    m_loaded = true;
    if (m_editor)
        m_editor->setText(m_text);
}

void NoteSession::setPageEditor(PageEditor *editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor)
        connect(editor, &PageEditor::textChanged, this, &NoteSession::takePageText);
}

bool NoteSession::isSameText(const QString &text) const
{
    return text == m_text || text.normalized(QString::NormalizationForm_C) == m_canonical;
}

void NoteSession::setSessionText(const QString &text)
{
    m_text = text;
    m_canonical = text.normalized(QString::NormalizationForm_C);
}

void NoteSession::takePageText(const QString &text)
{
    // Before the note appeared the page may still report what it was given
    // at its load; only text typed into the shown note is the user's.
    if (!m_loaded || isSameText(text))
        return;
    setSessionText(text);
    emit textChanged(text);
    if (m_store)
        m_store->update(m_noteID, text);
}

void NoteSession::takeStoredChange()
{
    // A deleted note keeps its text on screen until its window closes.
    const std::optional<Note> note = m_store ? m_store->note(m_noteID) : std::nullopt;
    // Our own writes come back here equal to what we hold, and end.
    if (note && !isSameText(note->content)) {
        setSessionText(note->content);
        if (m_editor)
            m_editor->setText(m_text);
        emit textChanged(m_text);
    }
    if (const QString title = note ? note->title() : untitled(); title != m_title) {
        m_title = title;
        emit titleChanged(title);
    }
    if (const NoteColor color = note ? note->noteColor : NoteColor::Default; color != m_color) {
        m_color = color;
        emit colorChanged(color);
    }
}

void NoteSession::setColor(NoteColor color)
{
    if (m_store)
        m_store->update(m_noteID, color);
}
