// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

// The note's text as assistive technology reads it while Qt draws it (the
// drawing itself is pixels): an invisible widget over the drawn text that
// holds its plain text and shows it as a read-only text object. It lets
// the pointer through to the note.
class NoteTextAccessible : public QWidget
{
    Q_OBJECT
public:
    explicit NoteTextAccessible(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

private:
    QString m_text;
};
