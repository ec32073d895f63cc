/*
 * Paints a skin's buttons, sunken fields and titled panels with QPainter, all coloured from one
 * shared Theme. For a button the look picks the colours, Face lays down the rounded gradient, and
 * then either Symbol or a fitted line of text goes on top in the ink colour. Face and Symbol leave
 * the painter's pen and brush changed and rely on the save and restore in DrawButtonFace; the
 * other drawing functions bracket their work the same way, so the caller's painter state comes
 * back unchanged.
 */
#include "theme.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>

namespace nwskin {

const Theme &DefaultTheme() {
    static const Theme theme;
    return theme;
}

namespace {

void Face(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom, const QColor &edge) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    // A one-pixel pen is centred on its path, so moving the path in by half a pixel puts the edge
    // on whole pixels inside r; otherwise the antialiased line would smear over two.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.fillPath(path, g);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
}

// Draws around the centre of r in units of s, 0.28 of the shorter side: a 40 by 20 button gives s
// = 5.6 and a play triangle 11.2 high. A name that matches no branch draws nothing and leaves a
// blank face.
void Symbol(QPainter &p, const QRectF &r, const QString &name, const QColor &c) {
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    const QPointF m = r.center();
    const double s = std::min(r.width(), r.height()) * 0.28;
    auto tri = [&](double cx, double dir) {
        QPolygonF t;
        t << QPointF(cx - dir * s * 0.8, m.y() - s) << QPointF(cx + dir * s * 0.8, m.y())
          << QPointF(cx - dir * s * 0.8, m.y() + s);
        p.drawPolygon(t);
    };
    if (name == "<play>") {
        tri(m.x(), 1);
    } else if (name == "<rewind>") {
        tri(m.x() - s * 0.5, -1);
        tri(m.x() + s * 0.7, -1);
    } else if (name == "<fast>") {
        tri(m.x() - s * 0.7, 1);
        tri(m.x() + s * 0.5, 1);
    } else if (name == "<pause>") {
        p.drawRect(QRectF(m.x() - s * 0.8, m.y() - s, s * 0.5, 2 * s));
        p.drawRect(QRectF(m.x() + s * 0.3, m.y() - s, s * 0.5, 2 * s));
    } else if (name == "<stop>") {
        p.drawRect(QRectF(m.x() - s * 0.8, m.y() - s * 0.8, s * 1.6, s * 1.6));
    } else if (name == "<minimise>") {
        p.drawLine(QPointF(m.x() - s, m.y() + s * 0.6), QPointF(m.x() + s, m.y() + s * 0.6));
    } else if (name == "<maximise>") {
        // The brush still holds the ink colour from above, so it has to go or the frame would come
        // out as a solid block.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m.x() - s, m.y() - s * 0.8, 2 * s, 1.6 * s));
    } else if (name == "<exit>") {
        p.drawLine(QPointF(m.x() - s * 0.8, m.y() - s * 0.8), QPointF(m.x() + s * 0.8, m.y() + s * 0.8));
        p.drawLine(QPointF(m.x() + s * 0.8, m.y() - s * 0.8), QPointF(m.x() - s * 0.8, m.y() + s * 0.8));
    } else if (name == "<plus>" || name == "<minus>") {
        p.drawLine(QPointF(m.x() - s, m.y()), QPointF(m.x() + s, m.y()));
        if (name == "<plus>") p.drawLine(QPointF(m.x(), m.y() - s), QPointF(m.x(), m.y() + s));
    } else if (name == "<prev>") {
        tri(m.x(), -1);
    } else if (name == "<next>") {
        tri(m.x(), 1);
    } else if (name == "<marker>" || name == "<markeron>" || name == "<markeroff>") {
        p.drawLine(QPointF(m.x() - s * 0.4, m.y() - s), QPointF(m.x() - s * 0.4, m.y() + s));
        p.drawLine(QPointF(m.x() - s * 0.4, m.y() - s), QPointF(m.x() + s * 0.6, m.y() - s));
        if (name == "<markeron>") p.drawEllipse(QPointF(m.x() + s * 0.5, m.y() + s * 0.5), s * 0.3, s * 0.3);
        if (name == "<markeroff>") p.drawLine(QPointF(m.x() - s, m.y() + s), QPointF(m.x() + s, m.y() - s));
    } else if (name == "<save>") {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m.x() - s, m.y() - s, 2 * s, 2 * s));
        p.drawLine(QPointF(m.x() - s * 0.5, m.y() - s), QPointF(m.x() - s * 0.5, m.y() - s * 0.2));
    } else if (name == "<open>") {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m.x() - s, m.y() - s * 0.6, 2 * s, 1.6 * s));
        p.drawLine(QPointF(m.x() - s, m.y() - s * 0.6), QPointF(m.x() - s * 0.3, m.y() - s));
    }
    p.setBrush(Qt::NoBrush);
}

}  // namespace

void DrawButtonFace(QPainter &p, const QRect &rect, Look look, const QString &caption) {
    const Theme &t = DefaultTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // These start values are the Normal look; the other cases replace what differs, and Over keeps
    // the ink.
    QColor top(70, 78, 90), bottom(48, 54, 63), edge(92, 100, 112), ink = t.text;
    switch (look) {
    case Look::Normal: break;
    case Look::Over:
        top = QColor(86, 98, 114);
        bottom = QColor(60, 68, 80);
        edge = t.accent;
        break;
    case Look::Down:
        // Dark above light reverses the gradient of the other looks, so the face seems pushed in.
        top = t.pressed.darker(120);
        bottom = t.pressed;
        edge = t.accent;
        ink = Qt::white;
        break;
    case Look::Disabled:
        top = QColor(48, 52, 58);
        bottom = QColor(40, 43, 48);
        edge = QColor(58, 62, 68);
        ink = t.dimText;
        break;
    case Look::Second:
        top = t.recording.lighter(120);
        bottom = t.recording;
        edge = QColor(240, 120, 120);
        ink = Qt::white;
        break;
    }
    const QRectF r(rect);
    Face(p, r, top, bottom, edge);
    if (caption.startsWith('<')) {
        Symbol(p, r, caption, ink);
    } else {
        QFont font("DejaVu Sans");
        // Starts at 12 pixels, or less on a low button: height 16 gives 8. At height 10 px is 2,
        // the font is held at 7 and the loop does not run.
        int px = std::min(12, rect.height() - 8);
        font.setPixelSize(std::max(px, 7));
        QFontMetrics fm(font);
        while (px > 7 && fm.horizontalAdvance(caption) > rect.width() - 6) {
            font.setPixelSize(--px);
            // QFontMetrics keeps the font it was made from, so it is rebuilt after each size step.
            fm = QFontMetrics(font);
        }
        p.setFont(font);
        p.setPen(ink);
        p.drawText(rect, Qt::AlignCenter, caption);
    }
    p.restore();
}

void DrawField(QPainter &p, const QRect &rect, Look look) {
    const Theme &t = DefaultTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    // Only Disabled changes the fill and only Over the edge; Normal, Down and Second look alike.
    p.fillPath(path, look == Look::Disabled ? QColor(30, 32, 36) : t.field);
    p.setPen(QPen(look == Look::Over ? t.accent : QColor(70, 76, 86), 1));
    p.drawPath(path);
    p.restore();
}

void DrawPanelBackground(QPainter &p, const QRect &rect, const QString &title) {
    const Theme &t = DefaultTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, t.panelTop);
    g.setColorAt(1, t.panelBottom);
    // Fills the whole rectangle first, because the rounded path leaves the four corners uncovered.
    p.fillRect(rect, t.backgroundBottom);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(path, g);
    p.setPen(QPen(t.panelEdge, 1));
    p.drawPath(path);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(t.title);
    p.drawText(rect.adjusted(10, 3, -10, 0), Qt::AlignLeft | Qt::AlignTop, title);
    p.setPen(QPen(t.panelEdge, 1));
    // QRect's right() is left + width - 1, so a panel 200 wide at x 0 gets its rule from 8 to 191.
    p.drawLine(rect.left() + 8, rect.top() + 18, rect.right() - 8, rect.top() + 18);
    p.restore();
}

}  // namespace nwskin
