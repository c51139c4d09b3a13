#pragma once

#include "models/NoteColor.h"

#include <QColor>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class ColorSwatchGrid;
class EditorBridge;
class EditorPage;
class NoteColorPicker;
class NoteStore;
class NoteToolbar;
class QPainter;
struct Spring;
class TiptapEditor;

// The whole content of one note window: the glass card, the editor, the
// hover toolbar, the footer with its character count and colour picker, and
// the title line while the pointer is away.
class NoteView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 56;
    static constexpr double kFooterHeight = 52;
    static constexpr double kWebLeft = 16;
    static constexpr double kCornerRadius = 24;
    static constexpr double kMinEditorHeight = 56;
    static constexpr double kFadeHeight = 52;
    static constexpr double kWashOpacity = 0.05;

    // page: the editor page to host (ownership taken); the real one in the app,
    // a fake in tests.
    NoteView(const QUuid &noteID, NoteStore *store, EditorBridge *bridge, EditorPage *page,
             QWidget *parent = nullptr);
    ~NoteView() override;

    QUuid noteID() const { return m_noteID; }
    TiptapEditor *editor() const;
    QString content() const;
    bool didLoadContent() const;
    double editorHeight() const;
    bool isColorPickerOpen() const;
    void setColorPickerOpen(bool open);

    // Layout rules, as plain arithmetic.
    static double editorHeightLimit(double viewHeight);
    struct EdgeFades
    {
        bool scrollable = false;
        bool top = false;
        bool bottom = false;
        friend bool operator==(const EdgeFades &, const EdgeFades &) = default;
    };
    static EdgeFades edgeFades(double viewHeight, double editorHeight, double scrollTop, double scrollBottom);
    // The editor's frame in a view of the given size.
    static QRectF editorFrame(QSizeF viewSize, double editorHeight);
    // Whether a point (view coordinates) lies in the editor's area below its
    // text, where a press puts the caret at the end of the text.
    bool isBelowText(QPointF pos) const;
    // The footer's text for a character count.
    static QString characterCountText(int count);
    // Paints the card's own layers (glass, shade, border, colour wash) for a
    // view of the given size.
    static void paintCard(QPainter &p, QSizeF size, const std::optional<QColor> &wash);

    // What is on screen, for the window and for tests.
    NoteToolbar *toolbar() const;
    NoteColorPicker *colorPicker() const;
    ColorSwatchGrid *swatchGrid() const;
    QWidget *clickAwayLayer() const;
    QWidget *editorWidget() const;
    EdgeFades currentEdgeFades() const;
    QString characterCount() const;
    // Why the notes are not being saved, shown in the footer instead of the
    // count; empty while saving works.
    QString saveWarning() const;
    QString titleText() const;
    bool isTitleShown() const;
    double titleOpacity() const;
    // The wash colour as painted now (before its 0.05 opacity); none when absent.
    std::optional<QColor> colorWash() const;
    // Ends every running animation at its target (tests, screenshots).
    void finishAnimations();

signals:
    // The editor's content height changed (the window fits itself to it).
    void editorHeightChanged(double height);
    // Toolbar actions, handled by the window controller.
    void pinRequested();
    void allNotesRequested();
    void newNoteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void relayout();
    QRect titleRect() const;
    void updateEdgeFades();
    void sendEdgeFades(bool force);
    void setPickerOpen(bool open, const Spring &spring);

    class Private;
    Private *d;
    QUuid m_noteID;
};
