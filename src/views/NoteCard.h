// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class AnimatedValue;
class QPainter;
class QVariantAnimation;
struct Spring;

// What a note card draws itself (the glass, its colour wash, the title line
// shown while the pointer is away) and the bands its parts sit in, as
// arithmetic on the card's size. The widgets on the card only ask it where.
class NoteCard : public QObject
{
    Q_OBJECT
public:
    static constexpr double kFadeHeight = 52;
    static constexpr double kWashOpacity = 0.05;

    explicit NoteCard(QObject *parent = nullptr);

    // The editor's greatest height in a card this high.
    static double editorHeightLimit(double cardHeight);
    struct EdgeFades
    {
        bool scrollable = false;
        bool top = false;
        bool bottom = false;
        friend bool operator==(const EdgeFades &, const EdgeFades &) = default;
    };
    static EdgeFades edgeFades(double cardHeight, double editorHeight, double scrollTop, double scrollBottom);
    // The editor's frame in a card of the given size.
    static QRectF editorFrame(QSizeF cardSize, double editorHeight);
    // Whether a point lies in the editor's column between textBottom and the footer.
    static bool isBelowText(QSizeF cardSize, double textBottom, QPointF pos);
    // The toolbar's top left, for a toolbar of the given size.
    static QPointF toolbarTopLeft(QSizeF cardSize, QSizeF toolbarSize);
    // The colour dot, with the footer's count beside it.
    static QRectF colorDot(QSizeF cardSize, double dotSize);
    static QRectF countLabel(QSizeF cardSize, QRectF dot, double lineHeight);
    // Paints the card's own layers (glass, shade, border, colour wash).
    static void paintCard(QPainter &p, QSizeF size, const std::optional<QColor> &wash);

    // The wash of a note colour (none for the default one); a change of
    // colour eases from the wash before.
    void setColor(NoteColor color, bool animated);
    std::optional<QColor> wash() const { return m_wash; }

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // The title line shows while nothing else covers the card's top.
    void showTitle(bool shown);
    void springTitle(bool shown, const Spring &spring);
    bool isTitleShown() const;
    double titleOpacity() const;
    QRect titleRect(double cardWidth) const;

    void finishAnimations();
    // The card with its wash, and over what lies on it, the title line.
    void paint(QPainter &p, QSizeF size) const { paintCard(p, size, m_wash); }
    void paintTitle(QPainter &p, QSizeF size) const;

signals:
    // The card must be drawn again: only its title line, or all of it.
    void repaintNeeded(bool titleOnly);

private:
    std::optional<QColor> m_wash;
    QVariantAnimation *m_washAnimation = nullptr;
    QString m_title;
    QFont m_titleFont;
    AnimatedValue *m_titleOpacity = nullptr;
};
