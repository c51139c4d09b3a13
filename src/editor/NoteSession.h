// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

class NoteStore;
class PageEditor;

// One open note's text and colour between its window, its page and the
// store. It holds the host's one copy of the text, decides once whether text
// from either side is a real change (Unicode NFC included), and is the only
// writer of this note's text and colour to the store. The store's changes of
// this note reach it through its owner (takeStoredChange), never by
// filtering the whole list.
class NoteSession : public QObject
{
    Q_OBJECT
public:
    NoteSession(const QUuid &noteID, NoteStore *store, QObject *parent = nullptr);

    QUuid noteID() const { return m_noteID; }
    // The note's text as the host holds it: the stored text until the page
    // changes it, the page's after.
    QString text() const { return m_text; }
    NoteColor color() const { return m_color; }
    // The note's title, or "New Note" for a note the store does not hold.
    QString title() const { return m_title; }
    // Why the last write of the notes failed; empty when it worked.
    QString saveFailure() const;

    // The note appeared: the stored text becomes the session's without
    // counting as a change, so merely opening a note never rewrites it.
    // Until then nothing the page reports is written.
    void load();
    bool isLoaded() const { return m_loaded; }

    // The page editor that shows the text now (or none): it is sent the
    // stored changes, and what its page reports comes here.
    void setPageEditor(PageEditor *editor);

    // Text the page reported; written to the store when it is a real change.
    void takePageText(const QString &text);
    // The store changed this note (its owner routes the change here).
    void takeStoredChange();
    // A colour chosen for the note.
    void setColor(NoteColor color);

signals:
    // The text changed, on either side; not for text equal to it in NFC.
    void textChanged(const QString &text);
    void colorChanged(NoteColor color);
    void titleChanged(const QString &title);
    void saveFailureChanged(const QString &reason);

private:
    bool isSameText(const QString &text) const;
    void setSessionText(const QString &text);

    QUuid m_noteID;
    QPointer<NoteStore> m_store;
    QPointer<PageEditor> m_editor;
    QString m_text;
    QString m_canonical; // NFC form of m_text
    NoteColor m_color = NoteColor::Default;
    QString m_title;
    bool m_loaded = false;
};
