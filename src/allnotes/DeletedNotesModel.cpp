// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/DeletedNotesModel.h"

#include "allnotes/AllNotesModel.h"
#include "allnotes/NoteSearch.h"
#include "allnotes/NoteWindowRegistry.h"
#include "models/ReferenceTime.h"
#include "views/NativeNoteText.h"

// Keeps two lists: every recently deleted note, and those that match the current search. A change
// in the source runs refresh(), which copies the entries again and passes the current text through
// setSearchText() to rebuild the filtered list inside a model reset. Row numbers in data(),
// noteID() and rowOf() index the filtered list, so they hold only until the next reset.
DeletedNotesModel::DeletedNotesModel(DeletedNotes *deleted, QObject *parent)
    : QAbstractListModel(parent)
    , m_deleted(deleted)
{
    if (m_deleted)
        connect(m_deleted, &DeletedNotes::changed, this, &DeletedNotesModel::refresh);
    refresh();
}

void DeletedNotesModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    // The parsed search outlives this loop: data() hands it to searchData() for the roles that
    // depend on the search words.
    m_searchText = text;
    m_search = allnotes::SearchText(text);
    const qsizetype before = m_listed.size();
    beginResetModel();
    m_listed.clear();
    for (const DeletedNote &e : std::as_const(m_all)) {
        if (m_search.matches(e.note))
            m_listed.append(e);
    }
    endResetModel();
    // Sent after the reset so a listener reads the new rows. Five rows replaced by five others
    // send nothing here; only the model reset tells of that.
    if (m_listed.size() != before)
        emit listedCountChanged(int(m_listed.size()));
}

void DeletedNotesModel::refresh()
{
    m_all = m_deleted ? m_deleted->entries() : QList<DeletedNote>();
    const QString text = m_searchText;
    m_searchText = QStringLiteral("\n\n"); // forces the filter to run again
    setSearchText(text);
}

int DeletedNotesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_listed.size());
}

QVariant DeletedNotesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_listed.size())
        return {};
    const Note &note = m_listed.at(index.row()).note;
    switch (role) {
    case AllNotesModel::TitleRole:
        return note.title();
    case AllNotesModel::IdRole:
        return note.id;
    case AllNotesModel::CharacterCountRole:
        return NativeNoteText::countCharacters(note.content);
    case AllNotesModel::CharacterCountTextRole:
        return AllNotesModel::characterCountText(NativeNoteText::countCharacters(note.content));
    // A deleted note is reported as closed without asking the window registry.
    case AllNotesModel::WindowShownRole:
        return int(NoteWindowRegistry::WindowShown::Closed);
    case AllNotesModel::WindowShownTextRole:
        return tr("Deleted %1")
            .arg(AllNotesModel::dateText(referenceDateTime(m_listed.at(index.row()).deletedAt),
                                         QDateTime::currentDateTime()));
    default:
        return AllNotesModel::searchData(note, role, m_search);
    }
}

QUuid DeletedNotesModel::noteID(int row) const
{
    // A row out of range gives a null id, where rowOf() answers -1 for an unlisted note.
    return row >= 0 && row < m_listed.size() ? m_listed.at(row).note.id : QUuid();
}

int DeletedNotesModel::rowOf(const QUuid &noteID) const
{
    for (qsizetype i = 0; i < m_listed.size(); ++i) {
        if (m_listed.at(i).note.id == noteID)
            return int(i);
    }
    return -1;
}
