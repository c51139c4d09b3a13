// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// The character count under a note: tertiary text, 13 points, its digits of
// equal width so the number does not jitter while typing. Takes no clicks.
class CharacterCountLabel : public QWidget
{
    Q_OBJECT
public:
    explicit CharacterCountLabel(QWidget *parent);

    QString text() const { return m_text; }
    void setText(const QString &text);

    double lineHeight() const;

    // While the notes cannot be saved, a warning stands in for the count, with
    // the reason as its tooltip (so the label takes the pointer then).
    QString warning() const { return m_warning; }
    void setWarning(const QString &reason);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintWarning(QPainter &p);

    QFont m_font;
    QString m_text;
    QString m_warning;
};
