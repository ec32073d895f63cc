// The default skin's colours and the drawing of its control faces.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace nwskin {

enum class Look { Normal, Over, Down, Disabled, Second };
constexpr int kLookCount = 5;

struct Theme {
    QColor backgroundTop{44, 49, 57};
    QColor backgroundBottom{25, 28, 33};
    QColor panelTop{52, 58, 68};
    QColor panelBottom{36, 40, 47};
    QColor panelEdge{78, 86, 98};
    QColor title{150, 190, 230};
    QColor text{214, 218, 224};
    QColor dimText{110, 116, 124};
    QColor accent{58, 160, 255};
    QColor pressed{31, 111, 181};
    QColor recording{190, 46, 46};
    QColor field{18, 20, 24};
};

const Theme &DefaultTheme();

// A rounded button face with a caption (or a symbol when the caption names
// one: "<play>", "<stop>", ...), drawn in the look.
void DrawButtonFace(QPainter &p, const QRect &r, Look look, const QString &caption);
// A sunken field (texts, lists, time pickers).
void DrawField(QPainter &p, const QRect &r, Look look);
void DrawPanelBackground(QPainter &p, const QRect &r, const QString &title);

}  // namespace nwskin
