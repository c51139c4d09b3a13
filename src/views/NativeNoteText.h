// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A note's Markdown drawn by Qt, read-only, the way the editor page shows it:
// the same fonts, line heights, block gaps, markers and colours, so that its
// height, character count and title match the editor's and nothing moves
// when a live editor takes over the note.

#include "views/nativetext/TextLayout.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

class NativeNoteText
{
public:
    using BlockKind = nativetext::BlockKind;
    using BlockBox = nativetext::BlockBox;

    // A note longer than this (in UTF-16 units) is shown as plain text, here
    // and in the editor page (PLAIN_TEXT_LENGTH in its main.js): reading and
    // laying out that much Markdown in the page takes too long to wait for.
    static constexpr qsizetype kPlainTextLength = 200000;
    static bool showsAsPlainText(QStringView markdown) { return markdown.size() > kPlainTextLength; }
    // The count a note's text shows: what a reader sees of its Markdown, in
    // grapheme clusters, as the editor page counts it.
    static int countCharacters(const QString &markdown);
    // The count as the note's footer and the notes list word it.
    static QString countText(int count);

    NativeNoteText();
    ~NativeNoteText();
    NativeNoteText(const NativeNoteText &) = delete;
    NativeNoteText &operator=(const NativeNoteText &) = delete;

    void setMarkdown(const QString &markdown);
    // The width of the editor page (the text keeps the page's right padding).
    void setWidth(double pageWidth);
    // The note's accent: task boxes, links, the quote bar.
    void setAccent(const QColor &accent);

    // The editor page's content height for the same text and width.
    int height() const;
    double exactHeight() const;
    // Characters a reader sees, counted as the editor counts them.
    int characterCount() const;
    // Whether the text is shown as it is written, without reading its Markdown.
    bool isPlainText() const { return m_plain; }
    QString title() const;
    // The text a reader sees, one line per block, without Markdown's marks.
    QString plainText() const;
    const std::vector<BlockBox> &blocks() const;

    // Draws the text with its top-left corner at `origin`.
    void paint(QPainter *painter, QPointF origin) const;

    // The accent for a note colour, as the editor page resolves it.
    static QColor accentColor(const QString &editorAccent);
    // Formats that give a text's emoji the colour emoji face (text fonts
    // such as DejaVu Sans have black-and-white smileys that would win).
    static QList<QTextLayout::FormatRange> colourEmojiFormats(const QString &text);

private:
    void layout() const;

    QString m_markdown;
    double m_pageWidth = 288;
    QColor m_accent = Qt::white;
    bool m_plain = false;
    // Read when first asked for: a note's text may change with every key
    // typed in its live page, while this drawing waits unseen.
    void parse() const;
    mutable bool m_parsed = false;
    mutable std::unique_ptr<nativetext::Node> m_root;
    mutable int m_characters = 0;

    mutable bool m_laidOut = false;
    mutable nativetext::LaidOutText m_laid;
};
