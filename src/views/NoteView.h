// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"
#include "views/NoteCard.h"

#include <QColor>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class EditorBridge;
class EditorPage;
class NativeNoteText;
struct FormatState;
class NoteSession;
class QPainter;
struct Spring;
class PageEditor;

// The whole content of one note window: the glass card, the editor, the
// hover toolbar, the footer with its character count and colour picker, and
// the title line while the pointer is away.
class NoteView : public QWidget
{
    Q_OBJECT
public:
    // The view shows the session's note and tells it what the user does.
    // page: an editor page to host for good (ownership taken), or nullptr:
    // the note is drawn natively until a page is lent to it (attachPage).
    NoteView(NoteSession *session, EditorBridge *bridge, EditorPage *page, QWidget *parent = nullptr);
    ~NoteView() override;

    QUuid noteID() const { return m_noteID; }
    // The live editor, or nullptr while the note is drawn natively.
    PageEditor *editor() const;
    QWidget *editorWidget() const;
    double editorHeight() const;

    // A pooled page is lent to the note (not owned; `ready`: it has loaded
    // and said so). The native drawing stays until the page shows the text;
    // keys and presses made meanwhile reach the page in order then.
    void attachPage(EditorPage *page, bool ready);
    // The lent page goes back (emptied, out of the view); the note is drawn
    // natively again with its current text.
    void detachPage();
    // The native text wrapped for a view of this width (before the window
    // maps, so it is sized to the text once).
    void prepareWidth(int viewWidth);
    // Whether the note's text is drawn natively now (no live editor on top).
    bool isNativeShown() const;
    // Presses on the text and keys held for the editor to come.
    qsizetype heldInputCount() const;
    // How long the native drawing stays after the page shows the text, so the
    // page's first frame with it is on screen first.
    static constexpr int kFrameWaitMs = 32;

    using EdgeFades = NoteCard::EdgeFades;

    // For tests (and screenshots) only: state that is painted rather than
    // held by a child widget, or not visible at all. The view's widgets
    // (toolbar, picker, grid, footer label) are found among its children.
    QString content() const;
    bool didLoadContent() const;
    // Opens or closes the colour grid without a click.
    void setColorPickerOpen(bool open);
    // Whether a point (view coordinates) lies in the editor's area below its
    // text, where a press puts the caret at the end of the text.
    bool isBelowText(QPointF pos) const;
    EdgeFades currentEdgeFades() const;
    QString titleText() const;
    bool isTitleShown() const;
    double titleOpacity() const;
    // The wash colour as painted now (before its 0.05 opacity); none when absent.
    std::optional<QColor> colorWash() const;
    // Ends every running animation at its target.
    void finishAnimations();

signals:
    // The editor's content height changed (the window fits itself to it).
    void editorHeightChanged(double height);
    // Toolbar actions, handled by the window controller.
    void pinRequested();
    void allNotesRequested();
    void newNoteRequested();
    // The note's text is on screen: drawn natively for the first time, or
    // shown by its page after each load.
    void textOnScreen();
    // A press on the natively drawn text: the note wants its editor.
    void editorWanted();
    // The live editor's page shows the note's text (after each load).
    void editorTextShown();
    // The native drawing gave way to the live editor's page, or came back.
    void nativeShownChanged(bool shown);
    // A colour swatch was chosen: its click is heard.
    void swatchChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void relayout();
    void updateEdgeFades();
    void sendEdgeFades(bool force);

    // Reactions, one per thing the view watches.
    void openLink(const QString &url);
    void repaintCard(bool titleOnly);
    void showText();
    void takeEditorHeight(double height);
    void pageLoaded(bool ok);
    void showTitle(const QString &title);
    void showColor(NoteColor color);
    void hoverChanged(bool hovered);
    void formatBarChanged(const FormatState &state);
    void showCharCount(int count);
    void chooseColor(NoteColor color);

    void connectEditor();
    void placePage(EditorPage *page);
    void pageShowsText();
    void showNative(bool shown);
    void updateNativeText();
    bool isOverText(QPointF pos) const;
    bool replayPointer();

    class Private;
    std::unique_ptr<Private> d;
    QUuid m_noteID;
};
