/*
 * Reads a skin's ini file and draws the picture files it names. Both public functions end in
 * DrawPictures, which builds one canvas of five looks for the window and one for each panel,
 * paints backgrounds first and controls over them, and then saves each look under the name the ini
 * gives it. A panel's contents are painted twice, on its own canvas and shifted into place on the
 * window's, so both sets of pictures agree. Knobs, sliders, lists and rulers also get files of
 * their own while the controls are walked. A failed save is remembered in the result while drawing
 * goes on.
 */
#include "skin_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "skinning/ini_reader.h"
#include "skinning/skin_file.h"
#include "theme.h"

namespace nwskin {
namespace {

using nw::IniReader;
using nw::ReadSectionLines;

// The five state pictures of the window or of one panel.
struct Canvas {
    QPoint origin;  // window position of the canvas
    // Indexed by the numeric value of Look. The file name arrays at the end of DrawPictures rely
    // on the same order.
    std::array<QImage, kLookCount> looks;
};

// Looks the caption up by control name; a button not listed here shows the tooltip from its ini
// line. The map is built once, on the first call.
QString ButtonCaption(const std::string &name, const std::string &tooltip) {
    static const std::map<std::string, const char *> captions = {
        {"BUTTON_PLAY", "<play>"},
        {"BUTTON_STOP", "<stop>"},
        {"BUTTON_PAUSE", "<pause>"},
        {"BUTTON_REWIND", "<rewind>"},
        {"BUTTON_FASTFORWARD", "<fast>"},
        {"BUTTON_MINIMIZE", "<minimise>"},
        {"BUTTON_MAXIMIZE", "<maximise>"},
        {"BUTTON_EXIT", "<exit>"},
        {"BUTTON_FILE_PLUS", "<plus>"},
        {"BUTTON_FILE_MINUS", "<minus>"},
        {"BUTTON_RECORD_PLUS", "<plus>"},
        {"BUTTON_RECORD_MINUS", "<minus>"},
        {"BUTTON_PREV_MONTH", "<prev>"},
        {"BUTTON_NEXT_MONTH", "<next>"},
        {"BUTTON_POS_PREV_MONTH", "<prev>"},
        {"BUTTON_POS_NEXT_MONTH", "<next>"},
        {"BUTTON_SET_MARKER", "<marker>"},
        {"BUTTON_ON_MARKER", "<markeron>"},
        {"BUTTON_OFF_MARKER", "<markeroff>"},
        {"BUTTON_SAVE_MARKER", "<save>"},
        {"BUTTON_OPEN_MARKER", "<open>"},
        {"BUTTON_1X", "16"},
        {"BUTTON_4X", "4"},
        {"BUTTON_16X", "1"},
        {"BUTTON_CHAN1", "1"},
        {"BUTTON_CHAN2", "2"},
        {"BUTTON_CHAN3", "3"},
        {"BUTTON_CHAN4", "4"},
        {"BUTTON_CHAN_SWITCH", "Cycle"},
        {"BUTTON_TOGG_CONNECT", "Toggle"},
        {"BUTTON_EDIT_SERVER", "Servers"},
        {"BUTTON_LOC_REM", "Local"},
        {"BUTTON_FILE_LABEL", "Source"},
        {"BUTTON_FILE_MANAGER", "Files"},
        {"BUTTON_FILE_MANAGER_LOC", "Local files"},
        {"BUTTON_OPEN_FILE_PAN", "Panel"},
        {"BUTTON_OPEN_REC_PAN", "Panel"},
        {"BUTTON_LOC_RECORD", "Rec local"},
        {"BUTTON_REM_RECORD", "Rec server"},
        {"BUTTON_SHOW_MOTION", "Motion"},
        {"BUTTON_SOUND_MOTION", "Alarm"},
        {"BUTTON_RESOLUTION_MANAGER", "Picture"},
    };
    const auto it = captions.find(name);
    return it != captions.end() ? QString::fromUtf8(it->second) : QString::fromStdString(tooltip);
}

// An empty title in the map is not the same as a missing entry: PANEL_USER is drawn without a
// title, while a panel not listed shows its raw ini name.
QString PanelTitle(const std::string &name) {
    static const std::map<std::string, const char *> titles = {
        {"PANEL_SERVERS", "SERVERS"},
        {"PANEL_SETTINGS", "VIEW AND CAMERA"},
        {"PANEL_RECORD", "RECORDING SCHEDULE"},
        {"PANEL_CALENDAR", "CALENDAR"},
        {"PANEL_PLAYBACK", "PLAYBACK"},
        // The pages of the server editor and the connection wizard carry their own labels.
        {"PANEL_DESCRIPTION", ""},
        {"PANEL_NETWORK", ""},
        {"PANEL_DIALUP", ""},
        {"PANEL_USER", ""},
        {"PANEL_NETWORK_SUB", ""},
        {"PANEL_NAME_SERVER", ""},
        {"PANEL_NAME_SERVER2", ""},
    };
    const auto it = titles.find(name);
    return it != titles.end() ? it->second : QString::fromStdString(name);
}

// Creates the picture's folder on demand, so an ini may name files in subfolders. The suffix
// decides the format, and .jpg files get quality 92 instead of the format's default.
bool Save(const QImage &image, const QString &path) {
    QDir().mkpath(QFileInfo(path).path());
    const bool jpeg = path.endsWith(".jpg");
    if (!image.save(path, nullptr, jpeg ? 92 : -1)) {
        std::fprintf(stderr, "skin generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Paints from back to front: the gradient, the title bar, then the video area, which covers
// whatever it overlaps. The image is expected to be skinWidth x skinHeight, because the gradient
// and the bar are laid out from those numbers and not from the image.
void DrawWindowBackground(QImage &image, const QRect &video, int skinWidth, int skinHeight) {
    const Theme &t = DefaultTheme();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, skinHeight);
    g.setColorAt(0, t.backgroundTop);
    g.setColorAt(1, t.backgroundBottom);
    p.fillRect(image.rect(), g);
    // Title bar with the program's name.
    QLinearGradient bar(0, 0, 0, 32);
    bar.setColorAt(0, QColor(34, 38, 45));
    bar.setColorAt(1, QColor(22, 24, 29));
    p.fillRect(QRect(0, 0, skinWidth, 32), bar);
    p.setPen(QColor(60, 66, 76));
    p.drawLine(0, 32, skinWidth, 32);
    p.setBrush(t.accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(18, 16), 7, 7);
    p.setBrush(QColor(22, 24, 29));
    // Drawn in the bar's lower colour over the disc of radius 7, which leaves a ring 4 pixels
    // thick.
    p.drawEllipse(QPointF(18, 16), 3, 3);
    QFont font("DejaVu Sans");
    font.setPixelSize(15);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.setPen(t.text);
    p.drawText(QRect(32, 0, 400, 32), Qt::AlignVCenter | Qt::AlignLeft, "NIGHTWARDEN");
    font.setBold(false);
    font.setPixelSize(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(font);
    p.setPen(t.dimText);
    p.drawText(QRect(200, 0, 400, 32), Qt::AlignVCenter | Qt::AlignLeft, "Video surveillance client");
    // The video area: black with a thin frame.
    p.fillRect(video, Qt::black);
    p.setPen(QPen(QColor(70, 76, 86), 1));
    p.setBrush(Qt::NoBrush);
    // Moving the left and top edges out by one puts the frame just outside the video. For a video
    // covering columns 10 to 109 the lines fall on 9 and 110, since a one pixel outline reaches
    // one pixel past the rectangle's width.
    p.drawRect(video.adjusted(-1, -1, 0, 0));
}

// Paints one control in one look. The rectangle r is in the coordinates of the picture being
// painted, not of the ini line, so the same control can be drawn on its panel and again on the
// window. The line is parsed again for details that ControlLine does not carry. A section without
// a branch here paints nothing.
void DrawLook(QPainter &p, const std::string &section, const std::string &line, const QRect &r, Look look,
              bool isLabelField) {
    const Theme &t = DefaultTheme();
    if (section == "BUTTONINFO") {
        const auto b = nw::ReadButtonLine(line);
        DrawButtonFace(p, r, look, ButtonCaption(b.name, b.tooltip));
    } else if (section == "TEXTINFO") {
        const auto text = nw::ReadTextLine(line);
        if (text.name == "LABEL_CONNECTION") {
            // A light field: the connection state is written in dark red,
            // orange or green.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // The half pixel inset puts the outline on pixel centres, so the one pixel line stays
            // sharp although antialiasing is on.
            path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            p.fillPath(path, QColor(196, 202, 210));
            p.setPen(QColor(70, 76, 86));
            p.drawPath(path);
            p.restore();
        } else if (isLabelField) {
            DrawField(p, r, Look::Normal);
        }
    } else if (section == "TRACKBARINFO") {
        // Only the groove belongs to the background; the thumb is saved as separate pictures by
        // DrawPictures. The dark line is 3 pixels thick and reaches one pixel below the centre, so
        // the light line at +2 lies directly under it.
        p.setPen(QPen(QColor(16, 18, 22), 3));
        p.drawLine(r.left() + 4, r.center().y(), r.right() - 4, r.center().y());
        p.setPen(QPen(QColor(90, 98, 110), 1));
        p.drawLine(r.left() + 4, r.center().y() + 2, r.right() - 4, r.center().y() + 2);
    } else if (section == "PROGRESSINFO") {
        DrawField(p, r, Look::Normal);
        // The Down look holds the completely filled bar, the other looks an empty field. The inset
        // of 2 leaves the field's border visible around the fill.
        if (look == Look::Down) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, t.accent.lighter(130));
            g.setColorAt(1, t.pressed);
            p.fillRect(r.adjusted(2, 2, -2, -2), g);
        }
    } else if (section == "LISTINFO" || section == "TIMEINFO") {
        DrawField(p, r, look);
        if (section == "TIMEINFO") {
            p.setPen(t.dimText);
            // Splits off a column about 12 pixels wide at the right for the two arrows. With r
            // from x = 100 to 179 the dividing line stands at 167, and each arrow takes half of
            // the height.
            const int x = r.right() - 12;
            p.drawLine(x, r.top() + 2, x, r.bottom() - 2);
            QFont f("DejaVu Sans");
            f.setPixelSize(8);
            p.setFont(f);
            p.drawText(QRect(x, r.top(), 12, r.height() / 2), Qt::AlignCenter, QString::fromUtf8("\u25B2"));
            p.drawText(QRect(x, r.center().y(), 12, r.height() / 2), Qt::AlignCenter,
                       QString::fromUtf8("\u25BC"));
        }
    } else if (section == "WHEELINFO") {
        // The four looks a jog wheel turns through: its ridges a quarter of
        // their spacing further on in each (normal, over, down, second state).
        const bool disabled = look == Look::Disabled;
        // The ridges are 6 pixels apart, so a fifth step of 1.5 would look like phase 0 again and
        // the four pictures close into an endless turn. Disabled also uses phase 0, told apart by
        // its duller colours.
        const double phase = look == Look::Over     ? 1.5
                             : look == Look::Down   ? 3.0
                             : look == Look::Second ? 4.5
                                                    : 0.0;
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(30, 33, 38));
        g.setColorAt(0.5, disabled ? QColor(60, 64, 70) : QColor(112, 120, 134));
        g.setColorAt(1, QColor(30, 33, 38));
        p.fillRect(r, g);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The ridge loop runs up to 6 pixels past the right edge so that no phase leaves a gap
        // there. The clip cuts off the excess and keeps the ridges off the border.
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(disabled ? QColor(40, 43, 48) : QColor(18, 20, 24), 1.5));
        for (double x = r.left() + phase; x < r.right() + 6; x += 6) {
            p.drawLine(QPointF(x, r.top() + 2), QPointF(x, r.bottom() - 1));
        }
        p.restore();
        p.setPen(QColor(70, 76, 86));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (section == "KNOBINFO") {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(r).center();
        // Half of the shorter side less a margin of 2, so a 40 x 50 rectangle gets a radius of 18.
        // DrawKnobFrames uses the same formula and must keep it, or its frames would no longer
        // cover the knob painted here.
        const double radius = std::min(r.width(), r.height()) / 2.0 - 2;
        QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.4);
        g.setColorAt(0, look == Look::Disabled ? QColor(70, 74, 80) : QColor(130, 140, 154));
        g.setColorAt(1, QColor(40, 44, 52));
        p.setBrush(g);
        p.setPen(QPen(QColor(20, 22, 26), 1));
        p.drawEllipse(c, radius, radius);
        p.setPen(QPen(look == Look::Disabled ? t.dimText : t.accent, 3, Qt::SolidLine, Qt::RoundCap));
        // This pointer is upright in all looks; the turned positions exist only in the frames from
        // DrawKnobFrames.
        p.drawLine(c - QPointF(0, radius * 0.3), c - QPointF(0, radius - 4));
        p.setBrush(Qt::NoBrush);
    } else if (section == "RULERINFO") {
        const auto ruler = nw::ReadRulerLine(line);
        p.fillRect(r, look == Look::Disabled ? QColor(40, 43, 48) : QColor(205, 210, 218));
        // The band offsets count from the ruler's own corner. Adding them to r keeps the bands in
        // place when r has been shifted onto the window's canvas.
        const int left = r.left() + ruler.bandLeft;
        p.fillRect(QRect(left, r.top() + ruler.barTop, ruler.bandWidth, ruler.barHeight),
                   QColor(232, 235, 240));
        p.fillRect(QRect(left, r.top() + ruler.timeTop, ruler.bandWidth, ruler.timeHeight),
                   QColor(180, 186, 196));
        p.setPen(QColor(120, 126, 136));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (section == "CALENDARINFO") {
        // A field with the weekday initials over a 7 x 6 grid whose first
        // cell is centred on the grid origin.
        const auto cal = nw::ReadCalendarLine(line);
        DrawField(p, r, Look::Normal);
        // Cell sizes come from the ini. A zero or negative size is drawn as 1 and a huge one as
        // 200.
        const int cw = std::clamp(cal.cellWidth, 1, 200), ch = std::clamp(cal.cellHeight, 1, 200);
        // The grid origin is given in the same coordinates as the calendar's rectangle, so its
        // left edge is taken off before r's is added. Half a cell less leads from the centre of
        // the first cell to its edge. With r at 120, the rectangle at 20, gridX 35 and cells 20
        // wide, gx is 120 + 35 - 20 - 10 = 125.
        const int gx = r.left() + cal.gridX - cal.rect.left() - cw / 2;
        const int gy = r.top() + cal.gridY - cal.rect.top() - ch / 2;
        QFont f("DejaVu Sans");
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        const char *days[7] = {"S", "M", "T", "W", "T", "F", "S"};
        for (int c = 0; c < 7; ++c) {
            // The week starts on Sunday, so columns 0 and 6 are the weekend and take the accent
            // colour.
            p.setPen(c == 0 || c == 6 ? t.accent : t.dimText);
            p.drawText(QRect(gx + c * cw, r.top() + 2, cw, gy - r.top() - 2), Qt::AlignCenter, days[c]);
        }
        p.setPen(QColor(40, 44, 52));
        // Eight upright and seven level lines are needed to close the 7 x 6 cells, hence the <= in
        // both loops.
        for (int c = 0; c <= 7; ++c) p.drawLine(gx + c * cw, gy, gx + c * cw, gy + 6 * ch);
        for (int w = 0; w <= 6; ++w) p.drawLine(gx, gy + w * ch, gx + 7 * cw, gy + w * ch);
    } else if (section == "EDITINFO" || section == "LISTBOXINFO") {
        // These controls have two appearances: Over, Down and Second are drawn like Normal.
        DrawField(p, r, look == Look::Disabled ? Look::Disabled : Look::Normal);
    }
}

// Line of a control: its section, name, panel and rectangle in panel coordinates.
struct ControlLine {
    // The section and the raw line are kept beside the common fields because DrawLook and the
    // picture writers parse the line again for values particular to one kind of control.
    std::string section, line, name, panel;
    QRect rect;
};

// Turns twelve kinds of control into one list. The order is that of the sections array and, within
// a section, that of the lines. DrawPictures paints in this order, so where controls overlap, the
// later section ends up on top.
std::vector<ControlLine> ReadControls(const IniReader &ini) {
    std::vector<ControlLine> controls;
    const char *sections[] = {"BUTTONINFO", "TEXTINFO",     "TRACKBARINFO", "PROGRESSINFO",
                              "LISTINFO",   "WHEELINFO",    "KNOBINFO",     "TIMEINFO",
                              "RULERINFO",  "CALENDARINFO", "EDITINFO",     "LISTBOXINFO"};
    for (const char *section : sections) {
        for (const std::string &line : ReadSectionLines(ini, section)) {
            // Name, panel and rectangle stay empty until a branch below fills them. A section
            // added to the array needs a branch here and another in DrawLook, otherwise its
            // controls carry no panel name and have no look.
            ControlLine c{section, line, "", "", {}};
            const std::string s = section;
            if (s == "BUTTONINFO") {
                auto l = nw::ReadButtonLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "TEXTINFO") {
                auto l = nw::ReadTextLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "TRACKBARINFO") {
                auto l = nw::ReadTrackbarLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "PROGRESSINFO") {
                auto l = nw::ReadProgressLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "LISTINFO") {
                auto l = nw::ReadListLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "WHEELINFO") {
                auto l = nw::ReadWheelLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "KNOBINFO") {
                auto l = nw::ReadKnobLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "TIMEINFO") {
                auto l = nw::ReadTimeLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "RULERINFO") {
                auto l = nw::ReadRulerLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "CALENDARINFO") {
                auto l = nw::ReadCalendarLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "EDITINFO") {
                auto l = nw::ReadEditLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            } else if (s == "LISTBOXINFO") {
                auto l = nw::ReadListBoxLine(line);
                c.name = l.name;
                c.panel = l.panel;
                c.rect = l.rect;
            }
            controls.push_back(c);
        }
    }
    return controls;
}

// A new QImage starts with undefined pixels, so the fill is needed even where a caller paints over
// most of it.
QImage MakeImage(int w, int h, const QColor &fill) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Writes frameCount + 1 pictures: frame 0 is the disabled knob under its own file name, frames 1
// to frameCount are the positions.
bool DrawKnobFrames(const QString &folder, const nw::KnobLine &knob, const QImage &background) {
    bool ok = true;
    const int w = knob.rect.width(), h = knob.rect.height();
    for (int frame = 0; frame <= knob.frameCount; ++frame) {
        // Cuts out the panel behind the knob so that the corners around the disc match it. The
        // knob DrawLook has already painted is in this patch too; the disc below has the same
        // centre and radius and covers it.
        QImage image = background.copy(knob.rect);
        if (image.isNull()) image = MakeImage(w, h, DefaultTheme().panelBottom);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(w / 2.0, h / 2.0);
        const double radius = std::min(w, h) / 2.0 - 2;
        const bool disabled = frame == 0;
        QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.4);
        g.setColorAt(0, disabled ? QColor(70, 74, 80) : QColor(130, 140, 154));
        g.setColorAt(1, disabled ? QColor(36, 38, 42) : QColor(40, 44, 52));
        p.setBrush(g);
        p.setPen(QPen(QColor(20, 22, 26), 1));
        p.drawEllipse(c, radius, radius);
        // The rest frame points straight up; the others turn from it.
        const double angle = (frame - knob.restFrame) * knob.degreesPerFrame * M_PI / 180.0;
        // Angle 0 is straight up and positive angles turn clockwise. With rest frame 6 and 30
        // degrees a frame, frame 9 stands at 90 degrees and its tip lies to the right of the
        // centre. The tip ends 4 pixels inside the disc's edge.
        const QPointF tip = c + QPointF(std::sin(angle), -std::cos(angle)) * (radius - 4);
        p.setPen(
            QPen(disabled ? DefaultTheme().dimText : DefaultTheme().accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + (tip - c) * 0.35, tip);
        p.end();
        const std::string name =
            disabled ? nw::KnobDisabledName(knob.picture) : nw::KnobFrameName(knob.picture, frame);
        ok &= Save(image, folder + QString::fromStdString(name));
    }
    return ok;
}

// The colour the toolkit leaves out of thumbs and list overlays: a pixel whose
// blue and green are at most 10 and whose red is 245 or more (the key
// (0, 0, 245) compared with its red and blue crossed).
const QColor kTransparentKey(250, 0, 0);

// Makes a picture the size of the list in which only the drop button, its arrow and the border
// differ from the key colour, so the list's own contents show through the rest.
bool DrawListOverlay(const QString &path, const QRect &rect) {
    QImage image = MakeImage(rect.width(), rect.height(), kTransparentKey);
    QPainter p(&image);
    // Sharp edges: a pixel blended with the key colour would show as red.
    const QRect box(rect.width() - 18, 2, 16, rect.height() - 4);
    p.fillRect(box, QColor(58, 64, 74));
    p.setPen(QColor(70, 76, 86));
    p.drawRect(0, 0, rect.width() - 1, rect.height() - 1);
    // Antialiasing is switched on only now. The arrow is painted over the button box, so its soft
    // edges blend with the box colour and not with the key.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(DefaultTheme().text);
    p.setPen(Qt::NoPen);
    const QPointF m = QRectF(box).center();
    QPolygonF arrow;
    arrow << QPointF(m.x() - 4, m.y() - 2) << QPointF(m.x() + 4, m.y() - 2) << QPointF(m.x(), m.y() + 3);
    p.drawPolygon(arrow);
    p.end();
    return Save(image, path);
}

// Fills the folder the ruler's ini line names with bars, event icons, day strips and the cursor.
// The folder must end in a slash, as file names are appended directly.
bool DrawRulerFolder(const QString &folder) {
    bool ok = true;
    struct Bar {
        const char *file;
        QColor colour;
    } bars[] = {
        {"recordNormal.jpg", QColor(70, 150, 230)}, {"recordMotion.jpg", QColor(230, 150, 50)},
        {"fileNormal.jpg", QColor(60, 170, 90)},    {"fileMotion.jpg", QColor(220, 80, 60)},
        {"unviewed.jpg", QColor(120, 210, 130)},    {"unviewedMotion.jpg", QColor(250, 130, 100)},
        {"deleted.jpg", QColor(140, 140, 140)},     {"markerBack.jpg", QColor(250, 230, 120)},
    };
    for (const Bar &bar : bars) {
        QImage image(16, 22, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, 22);
        g.setColorAt(0, bar.colour.lighter(130));
        g.setColorAt(1, bar.colour.darker(130));
        p.fillRect(image.rect(), g);
        p.end();
        ok &= Save(image, folder + bar.file);
    }
    struct Icon {
        const char *file;
        QColor colour;
        const char *glyph;
    } icons[] = {
        {"motionIcon.bmp", QColor(230, 150, 50), "M"},      {"deleteIcon.bmp", QColor(200, 60, 60), "x"},
        {"newIcon.bmp", QColor(60, 170, 90), "N"},          {"viewedIcon.bmp", QColor(120, 120, 120), "v"},
        {"unviewedIcon.bmp", QColor(60, 140, 230), "u"},    {"loginIcon.bmp", QColor(60, 170, 90), "L"},
        {"failedIcon.bmp", QColor(200, 60, 60), "!"},       {"networkIcon.bmp", QColor(60, 140, 230), "n"},
        {"passwordIcon.bmp", QColor(200, 170, 40), "P"},    {"timeIcon.bmp", QColor(110, 110, 200), "t"},
        {"recordIcon.bmp", QColor(200, 40, 40), "R"},       {"upgradeIcon.bmp", QColor(60, 170, 170), "U"},
        {"shutdownIcon.bmp", QColor(150, 60, 60), "S"},     {"startupIcon.bmp", QColor(60, 150, 60), "s"},
        {"disconnectIcon.bmp", QColor(150, 150, 150), "d"},
    };
    for (const Icon &icon : icons) {
        QImage image = MakeImage(16, 16, QColor(255, 0, 255));  // the corner colour is the key
        QPainter p(&image);
        // Smoothing is off for the disc because blended edge pixels would no longer equal the
        // magenta key and would show as a coloured fringe.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(icon.colour);
        p.setPen(icon.colour.darker(150));
        // With its outline the disc covers pixels 1 to 14, which leaves the corners in the key
        // colour.
        p.drawEllipse(1, 1, 13, 13);
        QFont f("DejaVu Sans");
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, icon.glyph);
        p.end();
        ok &= Save(image, folder + icon.file);
    }
    // Day shading strips: night, morning, day, evening, night.
    const char *strips[] = {"time1.jpg", "time.jpg", "time2.jpg", "time3.jpg", "time4.jpg"};
    // Paired by index with the file names above, so both arrays must keep the same order and
    // length.
    const int stripWidths[] = {90, 90, 360, 1440, 5760};
    for (int s = 0; s < 5; ++s) {
        QImage image(stripWidths[s], 12, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, stripWidths[s], 0);
        // Makes the night colour at both ends lighter from strip to strip: the first starts at
        // (40, 50, 90), the last, with a tint of 32, at (72, 82, 90). Both ends of a strip share
        // one colour, so copies placed side by side join without a step.
        const int tint = s * 8;
        g.setColorAt(0, QColor(40 + tint, 50 + tint, 90));
        g.setColorAt(0.3, QColor(170, 190, 220));
        g.setColorAt(0.5, QColor(230, 235, 245));
        g.setColorAt(0.75, QColor(220, 170, 110));
        g.setColorAt(1, QColor(40 + tint, 50 + tint, 90));
        p.fillRect(image.rect(), g);
        p.end();
        ok &= Save(image, folder + strips[s]);
    }
    // The cursor sprite: 5 x 105, red is transparent.
    std::ofstream raw((folder + "slider.raw").toStdString(), std::ios::binary);
    // Raw pixels from top to bottom without a header, 3 bytes each: 105 x 5 x 3 = 1575 bytes. A
    // file stream does not create folders; the Save calls above have already made this one.
    for (int y = 0; y < 105; ++y)
        for (int x = 0; x < 5; ++x) {
            // A head pointing down, narrowing through integer division: rows 0 and 1 are 5 pixels
            // wide, rows 2 and 3 are 3 wide, rows 4 and 5 one wide. There it runs into the line in
            // column 2, which spans the full height.
            const bool head = y < 6 && std::abs(x - 2) <= (5 - y) / 2;
            const bool line = x == 2;
            // The casts are required: values such as 250 do not fit a signed char, and a braced
            // list refuses to narrow them silently. The byte written is the same either way.
            const char px[3] = {static_cast<char>(head || line ? 250 : 255),
                                static_cast<char>(head || line ? 220 : 0),
                                static_cast<char>(head || line ? 40 : 0)};
            raw.write(px, 3);
        }
    ok &= static_cast<bool>(raw);
    return ok;
}

// The pane backdrops of the playback statistics, the record hint and the AVI
// export, large for a quarter of the video area and small for one cell.
bool DrawPaneBackdrops(const QString &folder, const QRect &video) {
    // The panes are cut from the video area less 3 pixels each way. A video of 643 x 483 gives 640
    // x 480, so the large picture is 320 x 240 and the small one 160 x 120.
    const int w = video.width() - 3, h = video.height() - 3;
    struct Backdrop {
        const char *stem;
        const char *title;
        const char *hint;
        QColor tint;
    } backdrops[] = {
        {"playbackInstructions", "PLAYBACK", "Pick a recording on the time ruler", QColor(30, 60, 90)},
        {"recordInstructions", "RECORDING", "Add a schedule entry on the record ruler", QColor(80, 30, 30)},
        {"savingAvi", "SAVING AVI", "", QColor(30, 70, 40)},
    };
    bool ok = true;
    for (const Backdrop &b : backdrops) {
        for (int small = 0; small < 2; ++small) {
            const int pw = small ? w / 4 : w / 2, ph = small ? h / 4 : h / 2;
            QImage image(pw, ph, QImage::Format_RGB32);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, 0, 0, ph);
            g.setColorAt(0, b.tint.lighter(140));
            g.setColorAt(1, QColor(12, 14, 18));
            p.fillRect(image.rect(), g);
            QFont f("DejaVu Sans");
            // Text sizes follow the pane height but stop at 9 here and at 8 for the hint, so small
            // panes stay readable. A height of 240 gives 20, while a height of 96 would give 8 and
            // is raised to 9.
            f.setPixelSize(std::max(9, ph / 12));
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(230, 234, 240));
            p.drawText(QRect(0, ph / 10, pw, ph / 5), Qt::AlignCenter, b.title);
            f.setBold(false);
            f.setPixelSize(std::max(8, ph / 20));
            p.setFont(f);
            p.setPen(QColor(170, 178, 190));
            p.drawText(QRect(4, ph * 3 / 4, pw - 8, ph / 5), Qt::AlignCenter | Qt::TextWordWrap, b.hint);
            p.end();
            ok &= Save(image, folder + b.stem + (small ? "Small.jpg" : ".jpg"));
        }
    }
    return ok;
}

// Names the labels that get a sunken field behind their text; for other labels DrawLook paints
// nothing. LABEL_CONNECTION has its own light field, which DrawLook tests for before it looks at
// this result.
bool IsLabelField(const std::string &name) {
    return name == "LABEL_INFO" || name == "LABEL_CONNECTION" || name == "LABEL_FPS" ||
           name == "LABEL_DATE" || name == "LABEL_RECORD_TYPE";
}

// A settings window's background: a title strip with its caption.
void DrawDialogBackground(QImage &image, const QString &title) {
    const Theme &t = DefaultTheme();
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, t.backgroundTop);
    g.setColorAt(1, t.backgroundBottom);
    p.fillRect(image.rect(), g);
    QLinearGradient bar(0, 0, 0, 24);
    bar.setColorAt(0, QColor(34, 38, 45));
    bar.setColorAt(1, QColor(22, 24, 29));
    p.fillRect(QRect(0, 0, image.width(), 24), bar);
    p.setPen(QColor(60, 66, 76));
    p.drawLine(0, 24, image.width(), 24);
    // The outline is drawn after the title strip, otherwise the strip would cover its upper part.
    // Taking one off the width and height keeps the right and bottom lines inside the image.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(t.text);
    p.drawText(QRect(10, 0, image.width() - 20, 24), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// A null dialogTitle means the main window, with the program's title bar and pane backdrops;
// otherwise a settings window is drawn with that caption. An ini that cannot be opened ends the
// work at once, while later failures only turn the result false.
bool DrawPictures(const std::string &skinIniPath, int skinWidth, int skinHeight, const QString *dialogTitle) {
    IniReader ini(skinIniPath);
    if (!ini.opened()) {
        std::fprintf(stderr, "skin generator: cannot read %s\n", skinIniPath.c_str());
        return false;
    }
    const QString folder = QFileInfo(QString::fromStdString(skinIniPath)).path() + "/";
    const nw::VideoInfo video = nw::ReadVideoInfo(ini);
    // A std::map keeps references to its elements valid when more are inserted. The reference main
    // below depends on this, as the panels are added after it is taken.
    std::map<std::string, Canvas> canvases;
    std::vector<nw::PanelLine> panels;
    for (const std::string &line : ReadSectionLines(ini, "PANELINFO"))
        panels.push_back(nw::ReadPanelLine(line));
    const std::vector<ControlLine> controls = ReadControls(ini);

    // Controls that give MAIN as their panel are found under this key and are drawn directly in
    // window coordinates.
    Canvas &main = canvases["MAIN"];
    for (QImage &look : main.looks) {
        look = MakeImage(skinWidth, skinHeight, Qt::black);
        if (dialogTitle != nullptr) {
            DrawDialogBackground(look, *dialogTitle);
        } else {
            DrawWindowBackground(look, video.rect, skinWidth, skinHeight);
        }
    }
    if (dialogTitle == nullptr) {
        // The selected idle pane shows the Over picture: a lighter video area.
        QPainter p(&main.looks[static_cast<int>(Look::Over)]);
        p.fillRect(video.rect, QColor(22, 30, 42));
    } else if (video.present) {
        // Each temporary painter ends with its statement, so no look has a painter left open when
        // the next step paints on it.
        for (QImage &look : main.looks) QPainter(&look).fillRect(video.rect, Qt::black);
    }
    // Panel backgrounds must be finished before the controls, which are painted over them. Each
    // background goes onto the panel's own canvas from (0, 0) and onto the window at the panel's
    // place, and the origin is kept to shift the controls in the same way.
    for (const auto &panel : panels) {
        Canvas &canvas = canvases[panel.name];
        canvas.origin = panel.rect.topLeft();
        for (int look = 0; look < kLookCount; ++look) {
            canvas.looks[look] = MakeImage(panel.rect.width(), panel.rect.height(), Qt::black);
            QPainter p(&canvas.looks[look]);
            DrawPanelBackground(p, canvas.looks[look].rect(), PanelTitle(panel.name));
            QPainter q(&main.looks[look]);
            DrawPanelBackground(q, panel.rect, PanelTitle(panel.name));
        }
    }
    bool ok = true;
    bool knobsDrawn = false, rulerDrawn = false;
    for (const ControlLine &c : controls) {
        auto found = canvases.find(c.panel);
        // A control whose panel is neither MAIN nor listed under PANELINFO is left out completely:
        // it is not painted, and none of its extra files are written.
        if (found == canvases.end()) continue;
        Canvas &canvas = found->second;
        for (int look = 0; look < kLookCount; ++look) {
            QPainter p(&canvas.looks[look]);
            DrawLook(p, c.section, c.line, c.rect, static_cast<Look>(look), IsLabelField(c.name));
            // Controls of the window itself are already on main and must not be painted a second
            // time. Those of a panel are shifted by its origin: with the panel at (600, 40), a
            // control at (10, 20) is repeated at (610, 60).
            if (&canvas != &main) {
                QPainter q(&main.looks[look]);
                DrawLook(q, c.section, c.line, c.rect.translated(canvas.origin), static_cast<Look>(look),
                         IsLabelField(c.name));
            }
        }
        if (c.section == "LISTINFO") {
            ok &= DrawListOverlay(folder + QString::fromStdString(nw::ReadListLine(c.line).overlay), c.rect);
        } else if (c.section == "KNOBINFO" && !knobsDrawn) {
            // Only the first knob that is drawn writes frames, and only the first ruler its
            // folder; later ones of either kind are just painted into the backgrounds. The call
            // has to follow the look loop, since it copies from the finished canvas.
            ok &= DrawKnobFrames(folder, nw::ReadKnobLine(c.line), canvas.looks[0]);
            knobsDrawn = true;
        } else if (c.section == "RULERINFO" && !rulerDrawn) {
            ok &= DrawRulerFolder(folder + QString::fromStdString(nw::ReadRulerLine(c.line).folder) + "/");
            rulerDrawn = true;
        } else if (c.section == "TRACKBARINFO") {
            const auto slider = nw::ReadTrackbarLine(c.line);
            for (int pressed = 0; pressed < 2; ++pressed) {
                // A thumb is 10 pixels wide and as high as its trackbar. Whatever the rounded body
                // leaves free stays in the key colour. The first pass writes the normal thumb, the
                // second the pressed one.
                QImage thumb = MakeImage(10, c.rect.height(), kTransparentKey);
                QPainter p(&thumb);
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(pressed ? DefaultTheme().accent : QColor(190, 196, 206));
                p.setPen(QColor(30, 33, 38));
                p.drawRoundedRect(QRectF(0.5, 0.5, 9, c.rect.height() - 1), 2, 2);
                p.end();
                ok &= Save(thumb,
                           folder + QString::fromStdString(pressed ? slider.pressedThumb : slider.thumb));
            }
        }
    }
    const nw::SkinScreen screen = nw::ReadScreenSection(ini);
    // The names must stand in the order of Look, because the index that picks a name also picks
    // the picture. Entries the ini marks as having no picture are skipped and do not count as
    // failures.
    const std::string files[kLookCount] = {screen.main, screen.over, screen.down, screen.disabled,
                                           screen.secondState};
    for (int look = 0; look < kLookCount; ++look)
        if (!nw::IsNoPicture(files[look]))
            ok &= Save(main.looks[look], folder + QString::fromStdString(files[look]));
    for (const auto &panel : panels) {
        // The entry was created in the panel loop above, so this lookup adds nothing. Two
        // PANELINFO lines with the same name share one canvas, and both would save the later one's
        // background.
        const Canvas &canvas = canvases[panel.name];
        const std::string names[kLookCount] = {panel.normal, panel.over, panel.down, panel.disabled,
                                               panel.secondState};
        for (int look = 0; look < kLookCount; ++look)
            if (!nw::IsNoPicture(names[look]))
                ok &= Save(canvas.looks[look], folder + QString::fromStdString(names[look]));
    }
    // The backdrops are sized from the video area and belong to the main window's panes, so
    // dialogs get none.
    if (dialogTitle == nullptr) ok &= DrawPaneBackdrops(folder, video.rect);
    return ok;
}

}  // namespace

bool DrawSkinPictures(const std::string &skinIniPath, int skinWidth, int skinHeight) {
    return DrawPictures(skinIniPath, skinWidth, skinHeight, nullptr);
}

// A dialog has no options entry to give its size, so the ini must state it in [Screen].
bool DrawDialogSkinPictures(const std::string &skinIniPath) {
    const IniReader ini(skinIniPath);
    int width = 0, height = 0;
    // Both numbers must be read: "640,480" passes, "640" alone yields one and is refused. The
    // limit of 4000 bounds the memory, as a window canvas takes 4 bytes per pixel in each of five
    // looks, up to 320 million bytes.
    if (std::sscanf(ini.ReadString("Screen", "Size", "").c_str(), "%d,%d", &width, &height) != 2 ||
        width <= 0 || height <= 0 || width > 4000 || height > 4000) {
        std::fprintf(stderr, "skin generator: %s has no Size=width,height in [Screen]\n",
                     skinIniPath.c_str());
        return false;
    }
    const QString title = QString::fromStdString(ini.ReadString("Screen", "Title", ""));
    // Passing the address selects the dialog drawing even when the ini gives no title, because an
    // empty string still has a non-null address.
    return DrawPictures(skinIniPath, width, height, &title);
}

}  // namespace nwskin
