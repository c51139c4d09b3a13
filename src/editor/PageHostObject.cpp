// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageHostObject.h"

// Each method does nothing but emit its signal, within the page's call and with no state kept, so
// a directly connected receiver has finished before the method returns.
void PageHostObject::reportContent(const QVariant &text, const QVariant &height, const QVariant &length)
{
    emit contentReported(text, height, length);
}

void PageHostObject::reportFormat(const QVariant &state)
{
    emit formatReported(state);
}

void PageHostObject::reportScroll(const QVariant &top, const QVariant &bottom)
{
    emit scrollReported(top, bottom);
}

void PageHostObject::openLink(const QVariant &url)
{
    emit linkOpenRequested(url);
}

void PageHostObject::ready()
{
    emit readyReported();
}
