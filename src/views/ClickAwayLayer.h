// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// Present while the colour grid is open: takes a click anywhere so that it
// reaches neither the editor nor the toolbar, and says so (the grid closes).
class ClickAwayLayer : public QWidget
{
    Q_OBJECT
public:
    // Starts hidden.
    explicit ClickAwayLayer(QWidget *parent);

signals:
    // A left-button press landed on the layer.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
