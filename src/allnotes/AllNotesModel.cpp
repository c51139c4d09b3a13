// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/AllNotesModel.h"

#include "allnotes/NoteSearch.h"
#include "allnotes/NoteWindowRegistry.h"
#include "models/NoteStore.h"
#include "models/ReferenceTime.h"
#include "views/NativeNoteText.h"

#include <algorithm>

// Lists the store's notes that match the search text and keeps the list in step with the store.
// Each listed note has a store index in m_rows and an id in m_ids at the same row; the two must
// change together and stay in store order. A store change starts with onAboutToChange, may be
// handled by a row-level slot, and ends in onChanged, which rebuilds everything through refilter()
// if no slot took it. Changes to the number of rows end in announceCount(), which signals only
// when the number differs from the last one announced.
AllNotesModel::AllNotesModel(NoteStore *store, allnotes::SearchIndex *searchIndex, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_searchIndex(searchIndex)
{
    if (m_store) {
        connect(m_store, &NoteStore::notesAboutToChange, this, &AllNotesModel::onAboutToChange);
        connect(m_store, &NoteStore::noteInserted, this, &AllNotesModel::onInserted);
        connect(m_store, &NoteStore::noteUpdated, this, &AllNotesModel::onUpdated);
        connect(m_store, &NoteStore::notesRemoved, this, &AllNotesModel::onRemoved);
        connect(m_store, &NoteStore::notesChanged, this, &AllNotesModel::onChanged);
    }
    refilter();
}

void AllNotesModel::setSearchText(const QString &text)
{
    // Compared exactly: a trailing space is a different search.
    if (text == m_searchText)
        return;
    m_searchText = text;
    // matches() and the match roles read m_search while refilter() reads m_searchText, so both
    // must be set before the list is rebuilt.
    m_search = allnotes::SearchText(text);
    refilter();
}

int AllNotesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AllNotesModel::data(const QModelIndex &index, int role) const
{
    // m_store turns null when the store is destroyed; rows then read as empty instead of reaching
    // for its notes.
    if (!m_store || !index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const int storeIndex = m_rows.at(index.row());
    const QList<Note> &notes = m_store->notes();
    // Between a store change and the update of m_rows an index can point at another note.
    // Comparing ids gives an empty value then, not the wrong note's data.
    if (storeIndex < 0 || storeIndex >= notes.size() || notes.at(storeIndex).id != m_ids.at(index.row()))
        return {};
    const Note &note = notes.at(storeIndex);
    switch (role) {
    case TitleRole:
        return note.title();
    case IdRole:
        return note.id;
    case CharacterCountRole:
        return characterCount(storeIndex);
    case CharacterCountTextRole:
        return characterCountText(characterCount(storeIndex));
    case WindowShownRole:
    case WindowShownTextRole: {
        const auto shown = m_registry ? m_registry->windowShown(note.id) : NoteWindowRegistry::WindowShown::Closed;
        return role == WindowShownRole ? QVariant(int(shown)) : QVariant(windowShownText(int(shown)));
    }
    default:
        return searchData(note, role, m_search);
    }
}

// The second part is the search snippet if there is one, else the second line that is not blank.
// For "Milk", an empty line and "Eggs", the loop skips "Milk" as the title line, skips the blank
// and takes "Eggs". A note with one line of text gives its title alone.
QString AllNotesModel::rowName(const Note &note, const allnotes::SearchText &search)
{
    const QString title = note.title();
    QString second = allnotes::matchSnippet(note, search);
    if (second.isEmpty()) {
        bool pastTitle = false;
        for (QStringView line : QStringView(note.content).split(u'\n')) {
            if (line.trimmed().isEmpty())
                continue;
            if (pastTitle) {
                second = noteTitle(line);
                break;
            }
            pastTitle = true;
        }
    }
    return second.isEmpty() ? title : tr("%1, %2").arg(title, second);
}

QVariant AllNotesModel::searchData(const Note &note, int role, const allnotes::SearchText &search)
{
    switch (role) {
    case Qt::AccessibleTextRole:
        return rowName(note, search);
    case UpdatedAtRole:
        return referenceDateTime(note.updatedAt);
    case DateTextRole:
        return dateText(referenceDateTime(note.updatedAt), QDateTime::currentDateTime());
    case TitleMatchesRole:
        return rangesVariant(search.ranges(note.title()));
    case SnippetRole:
        return allnotes::matchSnippet(note, search);
    case SnippetMatchesRole:
        return rangesVariant(search.ranges(allnotes::matchSnippet(note, search)));
    default:
        return {};
    }
}

void AllNotesModel::setRegistry(const NoteWindowRegistry *registry)
{
    // The registry is not owned, so it must stay valid for as long as rows are read, or be
    // replaced here.
    m_registry = registry;
    windowsChanged();
}

void AllNotesModel::windowsChanged()
{
    // An empty list has no last row to name in the signal. Only the two window roles are listed,
    // as nothing else in the rows depends on windows.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {WindowShownRole, WindowShownTextRole});
}

// The calendar day decides, not the time passed: seen on 1 January 2025, a change made on 31
// December 2024 gets its year although it is a day old. Month names follow the default locale, but
// the order of day, month and year is fixed.
QString AllNotesModel::dateText(const QDateTime &changed, const QDateTime &now)
{
    const QLocale locale;
    const QDate day = changed.date();
    if (day == now.date())
        return locale.toString(changed.time(), QLocale::ShortFormat);
    if (day.year() == now.date().year())
        return locale.toString(day, QStringLiteral("d MMM"));
    return locale.toString(day, QStringLiteral("d MMM yyyy"));
}

QString AllNotesModel::windowShownText(int shown)
{
    switch (NoteWindowRegistry::WindowShown(shown)) {
    case NoteWindowRegistry::WindowShown::Open:
        return tr("Open");
    case NoteWindowRegistry::WindowShown::Pinned:
        return tr("Pinned");
    case NoteWindowRegistry::WindowShown::Closed:
        break;
    }
    return tr("Closed");
}

QVariant AllNotesModel::rangesVariant(const QList<allnotes::SearchText::Range> &ranges)
{
    QList<QPoint> points;
    points.reserve(ranges.size());
    for (const auto &r : ranges)
        points.append(QPoint(int(r.start), int(r.length)));
    return QVariant::fromValue(points);
}

QHash<int, QByteArray> AllNotesModel::roleNames() const
{
    return {{TitleRole, "title"},
            {IdRole, "noteID"},
            {CharacterCountRole, "characterCount"},
            {CharacterCountTextRole, "characterCountText"}};
}

QUuid AllNotesModel::noteID(int row) const
{
    // An unknown row gives a null id, which callers can test with isNull().
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : QUuid();
}

int AllNotesModel::rowOf(const QUuid &noteID) const
{
    return int(m_ids.indexOf(noteID));
}

QString AllNotesModel::characterCountText(int count)
{
    // the note's own wording, as its footer shows it
    return NativeNoteText::countText(count);
}

// Rebuilds both lists from the store inside a model reset, so views drop what they knew of the
// rows. With no store the list is empty and the id loop does not run.
void AllNotesModel::refilter()
{
    beginResetModel();
    m_rows = m_store ? allnotes::filterNotes(m_store->notes(), m_searchText, QLocale(), m_searchIndex) : QList<int>();
    m_ids.clear();
    m_ids.reserve(m_rows.size());
    for (int storeIndex : std::as_const(m_rows))
        m_ids.append(m_store->notes().at(storeIndex).id);
    endResetModel();
    announceCount();
}

void AllNotesModel::onAboutToChange()
{
    // Cleared before each store change; a slot that deals with the change sets it again, and
    // onChanged() looks at it last.
    m_changeHandled = false;
}

void AllNotesModel::onInserted(int index, const QUuid &id)
{
    const QList<Note> &notes = m_store->notes();
    if (index < 0 || index >= notes.size() || notes.at(index).id != id)
        return; // left unhandled: the whole list is rebuilt when the change ends
    m_changeHandled = true;
    // Notes at or after the new one moved up by one, listed or not. With rows 0, 2, 5 and an
    // insert at 2 this gives 0, 3, 6. It must come before insertRowFor(), which then finds row 1
    // for index 2 and leaves 0, 2, 3, 6.
    for (int &storeIndex : m_rows) {
        if (storeIndex >= index)
            ++storeIndex;
    }
    if (matches(index))
        insertRowFor(index, id);
}

void AllNotesModel::onUpdated(int index, const QUuid &id)
{
    const QList<Note> &notes = m_store->notes();
    if (index < 0 || index >= notes.size() || notes.at(index).id != id)
        return;
    m_changeHandled = true;
    // m_rows is sorted, so a binary search finds the note's row, or the end or a later index if it
    // is not listed. An edit can make a note start or stop matching, hence the three cases below.
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), index);
    const bool listed = it != m_rows.cend() && *it == index;
    const int row = int(it - m_rows.cbegin());
    const bool nowMatches = matches(index);
    if (listed && nowMatches) {
        emit dataChanged(this->index(row), this->index(row));
    } else if (listed) {
        removeRowAt(row);
    } else if (nowMatches) {
        insertRowFor(index, id);
    }
}

void AllNotesModel::onRemoved(const QUuid &id)
{
    m_changeHandled = true;
    // Runs from the end so that removing a row does not shift the rows still to be checked.
    for (int row = int(m_ids.size()) - 1; row >= 0; --row) {
        if (m_ids.at(row) == id)
            removeRowAt(row);
    }
    m_counts.remove(id);
    // Needed even if the removed note was not listed: every note behind it now has a lower store
    // index.
    resyncIndexes();
}

void AllNotesModel::onChanged()
{
    if (!m_changeHandled) {
        // Set before the rebuild, so a second notesChanged without a new onAboutToChange() does
        // nothing.
        m_changeHandled = true;
        refilter();
    }
}

void AllNotesModel::insertRowFor(int storeIndex, const QUuid &id)
{
    // The first row whose store index is not below the new one, which keeps m_rows sorted for the
    // next binary search.
    const int row = int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), storeIndex) - m_rows.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, storeIndex);
    m_ids.insert(row, id);
    endInsertRows();
    announceCount();
}

void AllNotesModel::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.remove(row);
    m_ids.remove(row);
    endRemoveRows();
    announceCount();
}

// Walks the store once, relying on the rows and the notes being in the same order. If B goes from
// A, B, C, D while A, C and D are listed, their indexes 0, 2, 3 become 0, 1, 2.
void AllNotesModel::resyncIndexes()
{
    const QList<Note> &notes = m_store->notes();
    int storeIndex = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        while (storeIndex < notes.size() && notes.at(storeIndex).id != m_ids.at(row))
            ++storeIndex;
        if (storeIndex == notes.size()) {
            // The rows no longer follow the store; start over from it.
            refilter();
            return;
        }
        m_rows[row] = storeIndex++;
    }
}

bool AllNotesModel::matches(int storeIndex) const
{
    return m_search.matches(m_store->notes().at(storeIndex), m_searchIndex);
}

// Counts only when the text changed since the last call, going by the buffer address and the size,
// not by comparing characters. Empty text is zero and takes no cache entry.
int AllNotesModel::characterCount(int storeIndex) const
{
    const Note &note = m_store->notes().at(storeIndex);
    if (note.content.isEmpty())
        return 0;
    const auto cached = m_counts.constFind(note.id);
    if (cached != m_counts.cend() && cached->content.constData() == note.content.constData()
        && cached->content.size() == note.content.size())
        return cached->count;
    // counted as the note counts its text: what a reader sees of the Markdown
    const int count = NativeNoteText::countCharacters(note.content);
    ++m_countsComputed;
    // The stored copy shares the note's buffer, which is what lets the address comparison above
    // succeed next time.
    m_counts.insert(note.id, {note.content, count});
    return count;
}

void AllNotesModel::announceCount()
{
    const int count = int(m_rows.size());
    if (count == m_announcedCount)
        return;
    // Stored before the signal, so a slot that changes the list again compares with the new
    // number.
    m_announcedCount = count;
    emit listedCountChanged(count);
}
