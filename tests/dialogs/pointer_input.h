// Mouse input with the buttons held as the platform reports them, for the
// canvas tests, and the 9-byte 'C' command packets the DVR sees.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <initializer_list>

#include "fake_dvr/fake_dvr.h"

namespace nwtest {

inline void SendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag: press at the first point, moves through the others,
// release at the last, then a move with no button.
inline void LeftDrag(QWidget *w, std::initializer_list<QPoint> points) {
    const QPoint *p = points.begin();
    SendMouse(w, QEvent::MouseButtonPress, *p, Qt::LeftButton, Qt::LeftButton);
    QPoint last = *p;
    for (++p; p != points.end(); ++p) {
        SendMouse(w, QEvent::MouseMove, *p, Qt::NoButton, Qt::LeftButton);
        last = *p;
    }
    SendMouse(w, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseMove, last, Qt::NoButton, Qt::NoButton);
}

// The code byte, then a double whose last two little-endian bytes are
// given (the others zero), as every 'C' argument here has.
inline Bytes Action(uint8_t code, std::initializer_list<uint8_t> lastTwo) {
    Bytes b{code, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), lastTwo);
    return b;
}

}  // namespace nwtest
