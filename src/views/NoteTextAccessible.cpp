// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteTextAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <utility>

namespace {

// Keeps no text of its own: each query reads the widget's current string through content(), so
// offsets refer to the text as it is at that moment.
class NoteTextInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit NoteTextInterface(NoteTextAccessible *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the text methods only through this cast; without it a reader would get a
        // plain static text object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // The note is the object's value; its name still comes from the widget's accessible name.
        if (t == QAccessible::Value)
            return content();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    // Nothing is selected and there is no caret in a drawing.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = content();
        // Out-of-range offsets are clamped, and a negative end means the end of the text. For
        // "Hello", 3 to 99 gives "lo", and 4 to 2 gives an empty string because the end can't fall
        // before the start.
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(content().size()); }
    // Where each character lies is the drawing's business; the whole text's
    // area is the best answer without laying it out twice.
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString content() const { return static_cast<NoteTextAccessible *>(widget())->text(); }
};

// Qt asks this about objects of other classes too; nullptr leaves those to other factories.
QAccessibleInterface *noteTextFactory(const QString &, QObject *object)
{
    if (auto *text = qobject_cast<NoteTextAccessible *>(object))
        return new NoteTextInterface(text);
    return nullptr;
}

} // namespace

NoteTextAccessible::NoteTextAccessible(QWidget *parent)
    : QWidget(parent)
{
    // The static's initialiser runs once per process, so the factory is installed with the first
    // widget and not again.
    static const bool installed = [] {
        QAccessible::installFactory(noteTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(tr("Note text"));
}

void NoteTextAccessible::setText(const QString &text)
{
    if (text == m_text)
        return;
    // The new text is stored before the event goes out, so a reader that queries in response finds
    // it. The whole text is reported as replaced from offset 0.
    const QString old = std::exchange(m_text, text);
    QAccessibleTextUpdateEvent event(this, 0, old, text);
    QAccessible::updateAccessibility(&event);
}
