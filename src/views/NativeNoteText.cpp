// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NativeNoteText.h"

#include "models/Note.h"
#include "views/nativetext/BlockReader.h"
#include "views/nativetext/CharacterCount.h"
#include "views/nativetext/InlineReader.h"
#include "views/nativetext/TextPainter.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

using namespace nativetext;

NativeNoteText::NativeNoteText()
    : m_root(std::make_unique<Node>())
{
}

NativeNoteText::~NativeNoteText() = default;

namespace {

// The note's blocks with their inline text read, as the page's editor builds
// them; a note too long for that is one paragraph of its text as written.
std::unique_ptr<Node> readNote(const QString &markdown, bool plain)
{
    auto root = std::make_unique<Node>();
    if (plain) {
        // One pass into one allocation: a note this long may be a hundred
        // megabytes, where each whole-text replace costs a copy.
        Node para = nodeOf(Node::Paragraph);
        para.text.resize(markdown.size());
        QChar *out = para.text.data();
        const QChar *in = markdown.constData();
        const qsizetype n = markdown.size();
        qsizetype w = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = in[i].unicode();
            if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
                continue; // CR LF is one break, written at the LF
            out[w++] = (c == u'\n' || c == u'\r') ? QChar(QChar::LineSeparator) : in[i];
        }
        para.text.truncate(w);
        root->children.push_back(std::move(para));
        return root;
    }
    QStringList lines = markdown.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    root->children = readBlocks(lines);
    // the editor keeps an empty paragraph after a last block that is not one
    if (root->children.empty() || root->children.back().type != Node::Paragraph)
        root->children.push_back(nodeOf(Node::Paragraph));
    readInlines(*root);
    return root;
}

void collectText(const Node &node, QStringList &lines)
{
    if (node.type == Node::Code)
        lines.append(node.lines.join(u'\n'));
    else if (!node.text.isEmpty())
        lines.append(QString(node.text).replace(QChar::LineSeparator, u'\n'));
    for (const Node &child : node.children)
        collectText(child, lines);
}

int countOf(const QString &markdown, const Node &root, bool plain)
{
    // as written, a line break is one character, CR LF too
    return plain ? graphemes(markdown) : countCharacters(root);
}

} // namespace

int NativeNoteText::countCharacters(const QString &markdown)
{
    const bool plain = showsAsPlainText(markdown);
    return countOf(markdown, *readNote(markdown, plain), plain);
}

QString NativeNoteText::countText(int count)
{
    // One string with plural forms for translators; the built-in English has
    // its two. Digits are grouped as the user's locale groups them.
    static const char *const source = "%Ln character(s)";
    const QString number = QLocale().toString(count);
    const QString translated = QCoreApplication::translate("NoteView", source, nullptr, count);
    if (translated != QString::fromLatin1(source).replace(QLatin1String("%Ln"), number))
        return translated;
    return (count == 1 ? QCoreApplication::translate("NoteView", "%1 character")
                       : QCoreApplication::translate("NoteView", "%1 characters"))
        .arg(number);
}

void NativeNoteText::setMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    m_plain = showsAsPlainText(markdown);
    m_parsed = false;
    m_laidOut = false;
}

void NativeNoteText::parse() const
{
    if (m_parsed)
        return;
    m_parsed = true;
    m_root = readNote(m_markdown, m_plain);
    m_characters = countOf(m_markdown, *m_root, m_plain);
}

void NativeNoteText::setWidth(double pageWidth)
{
    if (pageWidth == m_pageWidth)
        return;
    m_pageWidth = pageWidth;
    m_laidOut = false;
}

void NativeNoteText::setAccent(const QColor &accent)
{
    m_accent = accent;
}

int NativeNoteText::height() const
{
    return int(std::ceil(exactHeight() - 1e-6));
}

double NativeNoteText::exactHeight() const
{
    layout();
    return m_laid.height;
}

int NativeNoteText::characterCount() const
{
    parse();
    return m_characters;
}

QString NativeNoteText::plainText() const
{
    parse();
    QStringList lines;
    collectText(*m_root, lines);
    return lines.join(u'\n');
}

QString NativeNoteText::title() const
{
    return noteTitle(m_markdown);
}

const std::vector<NativeNoteText::BlockBox> &NativeNoteText::blocks() const
{
    layout();
    return m_laid.boxes;
}

QList<QTextLayout::FormatRange> NativeNoteText::colourEmojiFormats(const QString &text)
{
    return nativetext::colourEmojiFormats(text);
}

QColor NativeNoteText::accentColor(const QString &editorAccent)
{
    static const QRegularExpression rgb(QStringLiteral(R"(^rgba?\((\d+),\s*(\d+),\s*(\d+))"));
    if (const auto m = rgb.match(editorAccent); m.hasMatch())
        return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // the page's dark scheme draws "CanvasText" white
    return Qt::white;
}

void NativeNoteText::layout() const
{
    if (m_laidOut)
        return;
    parse();
    m_laidOut = true;
    m_laid = TextLayoutBuilder(m_pageWidth, m_accent).build(*m_root);
}

void NativeNoteText::paint(QPainter *painter, QPointF origin) const
{
    layout();
    paintText(painter, origin, m_laid, m_accent);
}
