#include "windows/FormatPanel.h"

#if __has_include("views/FormatBar.h")
#include "views/FormatBar.h"
#define VELTROP_HAVE_FORMAT_BAR 1
#endif

FormatPanel::FormatPanel(EditorBridge *bridge, QWidget *noteWindow)
    // A Qt::Tool window with a parent is transient for it and goes with it.
    : QWidget(noteWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);

#ifdef VELTROP_HAVE_FORMAT_BAR
    m_bar = new FormatBar(bridge, this);
#else
    Q_UNUSED(bridge);
    m_bar = new QWidget(this);
    m_bar->resize(138, 36);
#endif
    // The bar draws its own capsule and shadow; the panel around it stays clear.
    m_bar->move((kWidth - m_bar->width()) / 2, (kHeight - m_bar->height()) / 2);
}
