// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/NoteSearch.h"
#include "models/DeletedNotes.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

// The recently deleted notes the panel lists for the current search text,
// newest deletion first, with the same roles as AllNotesModel so rows draw
// alike.
class DeletedNotesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit DeletedNotesModel(DeletedNotes *deleted, QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Reads the list again (it follows the deleted notes' changes by itself).
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QUuid noteID(int row) const;
    int rowOf(const QUuid &noteID) const;
    // Every recently deleted note, listed or not.
    int totalCount() const { return int(m_all.size()); }

signals:
    void listedCountChanged(int count);

private:
    QPointer<DeletedNotes> m_deleted;
    QString m_searchText;
    allnotes::SearchText m_search{QString()};
    QList<DeletedNote> m_all;
    QList<DeletedNote> m_listed;
};
