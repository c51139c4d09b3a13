#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

class EditorBridge;
class EditorPage;
class NoteStore;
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
    };
    static EdgeFades edgeFades(double viewHeight, double editorHeight, double scrollTop, double scrollBottom);

signals:
    // The editor's content height changed (the window fits itself to it).
    void editorHeightChanged(double height);
    // Toolbar actions, handled by the window controller.
    void pinRequested();
    void allNotesRequested();
    void newNoteRequested();

private:
    class Private;
    Private *d;
    QUuid m_noteID;
};
