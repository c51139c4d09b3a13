// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

class NoteStore;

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
    };

    explicit AllNotesModel(NoteStore *store, QObject *parent = nullptr);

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
    QString m_searchText;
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
