// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/NoteSearch.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

class NoteStore;
class NoteWindowRegistry;

// The notes the panel lists for the current search text, in store order.
// Rows refer to the store's notes by index and follow the store's changes
// row by row, so a view over ten thousand notes only ever touches the rows it
// shows. Character counts are worked out when a row is first shown.
class AllNotesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::DisplayRole,
        IdRole = Qt::UserRole + 1,
        CharacterCountRole,
        CharacterCountTextRole,
        // When the note last changed (QDateTime) and that date for the row.
        UpdatedAtRole,
        DateTextRole,
        // Whether its window is open, closed or pinned (NoteWindowRegistry::WindowShown),
        // and that in words.
        WindowShownRole,
        WindowShownTextRole,
        // The search words' places in the title (QList<QPoint>: start, length).
        TitleMatchesRole,
        // A line of the text showing the search words when the title shows none,
        // and their places in it.
        SnippetRole,
        SnippetMatchesRole,
    };

    // Searches take the notes' searchable forms from searchIndex (none: worked out anew).
    explicit AllNotesModel(NoteStore *store, allnotes::SearchIndex *searchIndex = nullptr, QObject *parent = nullptr);

    // Where the open, closed or pinned state of each note's window comes from
    // (none: every note reads as closed).
    void setRegistry(const NoteWindowRegistry *registry);
    // Windows opened, closed or were pinned: the rows are drawn again.
    void windowsChanged();

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QUuid noteID(int row) const;
    // The row of a note, -1 when it is not listed.
    int rowOf(const QUuid &noteID) const;
    // How many character counts have been worked out (for tests and benchmarks).
    int characterCountsComputed() const { return m_countsComputed; }

    static QString characterCountText(int count);
    // A last-changed time for a row, seen at `now`: the time of day for today,
    // day and month for this year, else day, month and year.
    static QString dateText(const QDateTime &changed, const QDateTime &now);
    static QString windowShownText(int shown);
    // A row's name for a screen reader: the title and the line under it, or
    // the line the search words were found in.
    static QString rowName(const Note &note, const allnotes::SearchText &search);
    // The roles every list of notes gives alike (dates, search places, the
    // name a screen reader reads).
    static QVariant searchData(const Note &note, int role, const allnotes::SearchText &search);
    // Search places as the roles give them.
    static QVariant rangesVariant(const QList<allnotes::SearchText::Range> &ranges);

signals:
    // The number of listed notes changed.
    void listedCountChanged(int count);

private:
    void refilter();
    void onAboutToChange();
    void onInserted(int index, const QUuid &id);
    void onUpdated(int index, const QUuid &id);
    void onRemoved(const QUuid &id);
    void onChanged();
    void insertRowFor(int storeIndex, const QUuid &id);
    void removeRowAt(int row);
    // Store indexes of the listed notes, recomputed from their ids after notes
    // were removed (their old places are no longer known).
    void resyncIndexes();
    bool matches(int storeIndex) const;
    int characterCount(int storeIndex) const;
    void announceCount();

    QPointer<NoteStore> m_store;
    allnotes::SearchIndex *m_searchIndex;
    QString m_searchText;
    allnotes::SearchText m_search{QString()};
    const NoteWindowRegistry *m_registry = nullptr;
    // Parallel lists: the store index and the id of every listed note, sorted by index.
    QList<int> m_rows;
    QList<QUuid> m_ids;
    // Whether the store's current change was announced row by row.
    bool m_changeHandled = true;
    int m_announcedCount = 0;

    // Counts keyed by note id, kept with the very text they were counted from:
    // holding that text keeps its buffer alive, so a content whose data is the
    // same buffer is the same content, and any edit shows up as a new buffer.
    struct CachedCount
    {
        QString content;
        int count = 0;
    };
    mutable QHash<QUuid, CachedCount> m_counts;
    mutable int m_countsComputed = 0;
};
