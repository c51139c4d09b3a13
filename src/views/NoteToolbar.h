// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AccessibleControl.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AnimatedValue;
class EditorBridge;

// What the toolbar's two button styles share: a hover highlight (a 28-point
// white circle at 0.1, eased out over 0.12 s), a press that shrinks the
// button to 0.96 until the press ends wherever it ends, the pointing hand and
// a tooltip. A press and release inside the button emits clicked(), as do
// Space and Return while it has the keyboard; the help is its name for a
// screen reader.
class ToolbarButtonBase : public QWidget, public AccessibleControl
{
    Q_OBJECT
public:
    static constexpr int kSize = 36;
    static constexpr double kHoverCircle = 28;
    static constexpr double kPressedScale = 0.96;
    static constexpr double kGlyphSize = 15;

    explicit ToolbarButtonBase(const QString &help, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    // The painted values (for tests): hover circle opacity factor 0..1, scale.
    double hoverAmount() const;
    double scale() const;
    void setHelp(const QString &help);

    QSize sizeHint() const override { return {kSize, kSize}; }
    void pressFromKeyboard() override { emit clicked(); }

signals:
    void clicked();

protected:
    // Whether a press at pos (widget coordinates) lands on the button.
    virtual bool hitTest(QPointF pos) const;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The keyboard-focus ring, while the button has the keyboard.
    void paintFocus(QPainter &p) const;
    // Scales the painter about the centre by the press scale.
    void applyPressScale(QPainter &p) const;
    void paintHoverCircle(QPainter &p) const;

private:
    void setHovered(bool hovered);
    void setPressed(bool pressed);

    bool m_hovered = false;
    bool m_pressed = false;
    AnimatedValue *m_hover;
    AnimatedValue *m_press;
};

// A borderless icon button; two of them share the toolbar's glass capsule.
class CapsuleToolbarButton : public ToolbarButtonBase
{
    Q_OBJECT
public:
    CapsuleToolbarButton(const QString &icon, const QString &help, QWidget *parent = nullptr);
    QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};

// A round glass button with a circular hit area. Its label is the pin glyph
// pair, cross-faded by pinProgress (0 = "pin", 1 = "pin.fill").
class ToolbarCircleButton : public ToolbarButtonBase
{
    Q_OBJECT
public:
    explicit ToolbarCircleButton(const QString &help, QWidget *parent = nullptr);

    // The label's state: 0 shows "pin" at rest, 1 shows "pin.fill" at rest.
    void setPinned(bool pinned, bool animated);
    bool isPinnedLabel() const { return m_pinnedLabel; }
    double pinProgress() const;
    bool isLabelAnimating() const;
    bool isAccessibleCheckable() const override { return true; }
    bool isAccessibleChecked() const override { return m_pinnedLabel; }

    struct GlyphState
    {
        double opacity;
        double scale;
        double blur;
    };
    // "pin" and "pin.fill" at a progress of the cross-fade.
    static GlyphState pinGlyph(double progress);
    static GlyphState pinFillGlyph(double progress);

protected:
    bool hitTest(QPointF pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pinnedLabel = false;
    AnimatedValue *m_pin;
};

// The header's buttons: the pin button, then a glass capsule holding
// "All notes" and "New note" with a hairline between them.
class NoteToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr double kDividerWidth = 0.5;
    static constexpr double kDividerHeight = 16;
    // 36 + 8 + 36 + 0.5 + 36, rounded up to whole pixels.
    static constexpr int kWidth = 117;
    static constexpr int kHeight = 36;

    explicit NoteToolbar(EditorBridge *bridge, QWidget *parent = nullptr);

    ToolbarCircleButton *pinButton() const { return m_pin; }
    CapsuleToolbarButton *allNotesButton() const { return m_allNotes; }
    CapsuleToolbarButton *newNoteButton() const { return m_newNote; }
    QRectF capsuleRect() const;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

    static QString pinHelp(bool pinned);

signals:
    void pinClicked();
    void allNotesClicked();
    void newNoteClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followPinned(bool pinned, bool animated);

    QPointer<EditorBridge> m_bridge;
    ToolbarCircleButton *m_pin;
    CapsuleToolbarButton *m_allNotes;
    CapsuleToolbarButton *m_newNote;
};
