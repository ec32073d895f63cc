/*
 * Paints a time ruler and turns mouse input into calls on its navigator source. A paint or a hit
 * test starts from a fresh snapshot, so it works on a copy of the navigator's state; when a paint
 * gets no snapshot, the last picture stands in. Drawing goes back to front: look, day shading,
 * schedules, recordings, icons, ticks, marks. A press keeps its snapshot, and dragging measures
 * against that one until release. CreateRuler builds the widget from a skin line and gives it its
 * pictures.
 */
#include "skinning/ruler_wnd.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdio>

#include "connection/recorded_file_entry.h"
#include "skinning/picture.h"
#include "skinning/ruler_tips.h"
#include "skinning/skin_dialog.h"
#include "skinning/skin_font.h"
#include "skinning/skin_load.h"
#include "skinning/skin_panel.h"
#include "skinning/tooltip.h"

namespace nw {

namespace {

constexpr int kMargin = 4;
// Tool ids are split into ranges so that the lists on one ruler do not overwrite one another's
// tips: schedules use 90000 to 99998, event markers start at 100000.
constexpr uint32_t kRecordingTools = 0, kScheduleTools = 90000, kEventTools = 100000;
// The record ruler's schedule tools, apart from the playback ruler's.
constexpr uint32_t kRecordScheduleTools = 150000;
constexpr int kToolsPerList = 9999;

QColor Colour(ColourRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// A picture from the ruler's folder; a missing one is simply not there.
QImage LoadQuietly(const std::string &path) {
    QImage image;
    if (QFile::exists(QString::fromStdString(path))) image.load(QString::fromStdString(path));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The 5 x 105 sprite: 3 bytes red, green, blue per pixel, pure red transparent.
QImage LoadSprite(const std::string &path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray bytes = file.read(CRulerWnd::kSpriteWidth * CRulerWnd::kSpriteHeight * 3);
    // 5 x 105 x 3 = 1575 bytes; a shorter file gives no sprite, and bytes beyond that are not
    // read.
    if (bytes.size() != CRulerWnd::kSpriteWidth * CRulerWnd::kSpriteHeight * 3) return QImage();
    QImage sprite(CRulerWnd::kSpriteWidth, CRulerWnd::kSpriteHeight, QImage::Format_ARGB32);
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (int y = 0; y < CRulerWnd::kSpriteHeight; ++y) {
        for (int x = 0; x < CRulerWnd::kSpriteWidth; ++x, p += 3) {
            const bool clear = p[0] == 255 && p[1] == 0 && p[2] == 0;
            sprite.setPixel(x, y, clear ? 0u : qRgb(p[0], p[1], p[2]));
        }
    }
    return sprite;
}

// Brings a far-off x into a range the int-based painter calls can take, still well outside the
// window. At 24 pixels a second a time three years away lies over 2.2 billion pixels off, past
// what an int holds.
int Clip(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); }

}  // namespace

CRulerWnd::CRulerWnd(CSkinDialog *dialog, QWidget *parent, const QRect &windowRect, const RulerLine &line)
    : QWidget(parent), dialog_(dialog), line_(line) {
    // Kept by the ruler because a snapshot brings a step of its own, which Render and the mouse
    // handlers replace with this one.
    pixelStep_ = RulerScale::PixelStepForWidth(windowRect.width());
    // Defaults until SetColors replaces them. The drawing reads index 0 for ticks, 1 for labels, 3
    // for brackets, 5 for the selected bar's edges, 6 for day marks and 7 for the frame time.
    colours_ = {MakeColourRef(0, 0, 0),          MakeColourRef(0, 0, 0x5A), 0,
                MakeColourRef(0x78, 0x78, 0x78), MakeColourRef(0, 0, 0),    MakeColourRef(0x96, 0x96, 0xC8),
                MakeColourRef(0x96, 0, 0),       MakeColourRef(0, 0xC8, 0)};
    font_ = MakeSkinFont(line.face.empty() ? "Arial" : line.face, line.bold, line.italic,
                         line.cellHeight > 0 ? line.cellHeight : 12);
    // Qt does not erase the background for such a widget, so the image from Render has to cover it
    // entirely.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held, for the hover cursor, the item texts and the sprite
    // that follows the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(windowRect);
    TakePendingShapeFor(*this);
    show();
}

// The folder must end with a slash, as file names are appended directly. Missing pictures are
// tolerated: the parts that use them are left out or drawn plainer.
void CRulerWnd::SetImages(const std::string &folder, const QImage &enabledLook, const QImage &disabledLook) {
    enabledLook_ = enabledLook;
    disabledLook_ = disabledLook;
    const std::pair<int32_t, const char *> bars[] = {{kBarSchedule, "recordNormal.jpg"},
                                                     {kBarScheduleMotion, "recordMotion.jpg"},
                                                     {kBarRecordingViewed, "fileNormal.jpg"},
                                                     {kBarMotionViewed, "fileMotion.jpg"},
                                                     {kBarRecordingUnviewed, "unviewed.jpg"},
                                                     {kBarMotionUnviewed, "unviewedMotion.jpg"},
                                                     {kBarDeleted, "deleted.jpg"}};
    bars_.clear();
    for (const auto &[code, file] : bars) {
        QImage image = LoadQuietly(folder + file);
        // A code without an entry makes BarPicture return null, and its bar then has just the tip
        // area and the selection lines.
        if (!image.isNull()) bars_[code] = image;
    }
    markerBack_ = LoadQuietly(folder + "markerBack.jpg");
    strips_[0] = LoadQuietly(folder + "time.jpg");
    if (strips_[0].isNull()) strips_[0] = LoadQuietly(folder + "time1.jpg");
    for (int i = 1; i < 4; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "time%d.jpg", i + 1);
        strips_[static_cast<size_t>(i)] = LoadQuietly(folder + name);
    }
    icons_.clear();
    for (const char *icon :
         {"motionIcon.bmp", "deleteIcon.bmp", "newIcon.bmp", "viewedIcon.bmp", "unviewedIcon.bmp",
          "loginIcon.bmp", "failedIcon.bmp", "networkIcon.bmp", "passwordIcon.bmp", "timeIcon.bmp",
          "recordIcon.bmp", "upgradeIcon.bmp", "shutdownIcon.bmp", "startupIcon.bmp", "disconnectIcon.bmp"}) {
        // The key is the bare file name, the same string RulerEventMarker::icon carries, so Draw
        // can look markers up directly.
        const std::string path = folder + icon;
        CMaskedBitmap bitmap;
        if (QFile::exists(QString::fromStdString(path)) && bitmap.Load(path, 0)) icons_[icon] = bitmap;
    }
    sprite_ = LoadSprite(folder + "slider.raw");
    update();
}

void CRulerWnd::SetColors(const std::array<ColourRef, 8> &colours) {
    colours_ = colours;
    update();
}

const QImage *CRulerWnd::BarPicture(int32_t code) const {
    auto it = bars_.find(code);
    return it == bars_.end() ? nullptr : &it->second;
}

int64_t CRulerWnd::XOf(const RulerPicture &p, const Timeval &t) const {
    return line_.bandLeft + p.scale.PointOfTime(p.centre, t);
}

QImage CRulerWnd::Render() {
    RulerPicture p;
    // During a dialog refresh, or while another thread holds the navigator's data, no snapshot is
    // taken and the stored image is returned.
    if (source_ != nullptr && (dialog_ == nullptr || !dialog_->refreshing()) && source_->RulerSnapshot(p)) {
        p.scale.setPixelStep(pixelStep_);
        QImage image(size(), QImage::Format_RGB32);
        Draw(image, p);
        last_ = image;
    } else if (last_.size() != size()) {
        // Reached with no usable stored picture, at the first paint or after a resize; the grey
        // image with the look stands in until a snapshot succeeds.
        last_ = QImage(size(), QImage::Format_RGB32);
        last_.fill(Qt::lightGray);
        QPainter painter(&last_);
        if (!enabledLook_.isNull()) painter.drawImage(0, 0, isEnabled() ? enabledLook_ : disabledLook_);
    }
    return last_;
}

void CRulerWnd::paintEvent(QPaintEvent *) {
    const QImage image = Render();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
    // The sprite over the picture, without touching the stored one.
    if (!sprite_.isNull() && isEnabled()) painter.drawImage(spriteX_ - kSpriteWidth / 2, 0, sprite_);
}

void CRulerWnd::Draw(QImage &target, const RulerPicture &p) {
    QPainter painter(&target);
    // The background look; a disabled ruler shows nothing else.
    target.fill(palette().button().color());
    const QImage &look = isEnabled() ? enabledLook_ : disabledLook_;
    if (!look.isNull()) painter.drawImage(0, 0, look);
    if (!isEnabled()) return;

    const RulerTimeRange range = p.scale.VisibleRange(p.centre);
    const int64_t visible = int64_t{range.to.seconds} - range.from.seconds;
    // The skin's band may be wider than the scale, which is 360 or 720 pixels; drawing keeps to
    // the narrower of the two.
    const int bandLeft = line_.bandLeft, bandWidth = std::min(line_.bandWidth, p.scale.width());
    painter.setClipRect(QRect(bandLeft, 0, bandWidth, height()));

    // The day's shading: the strip part from the visible start's time of day,
    // stretched over the time band (two pieces across midnight).
    std::array<int, 4> widths{};
    // An absent strip counts as wider than a day even at the finest zoom, so ChooseDayStrip passes
    // over it; strip 0 can still come back null, hence the test below.
    for (size_t i = 0; i < 4; ++i) widths[i] = strips_[i].isNull() ? 1 << 30 : strips_[i].width();
    const QImage &strip = strips_[static_cast<size_t>(ChooseDayStrip(bandWidth, visible, widths))];
    if (!strip.isNull() && visible > 0) {
        const QRect band(bandLeft, line_.timeTop, bandWidth, line_.timeHeight);
        int64_t t = range.from.seconds;
        // Each pass draws up to the next local midnight or the end of the range, so a range from
        // 22:00 to 04:00 takes two passes.
        while (t < range.to.seconds) {
            const CalendarTime c = LocalCalendarOf(t);
            const int64_t dayStart = LocalDayStart(c.year, c.month, c.day);
            const int64_t dayEnd = LocalNextDayStart(c.year, c.month, c.day);
            const int64_t pieceEnd = std::min<int64_t>(dayEnd, range.to.seconds);
            const double dayLength = static_cast<double>(std::max<int64_t>(dayEnd - dayStart, 1));
            const int x0 = Clip(XOf(p, Timeval{static_cast<int32_t>(t), 0}));
            const int x1 = Clip(XOf(p, Timeval{static_cast<int32_t>(pieceEnd), 0}));
            // The strip's full width stands for one local day: at 06:00 on a 24-hour day the piece
            // starts a quarter of the way in. Dividing by the real day length fits a 23-hour day
            // into the same strip.
            const QRectF source((t - dayStart) / dayLength * strip.width(), 0,
                                (pieceEnd - t) / dayLength * strip.width(), strip.height());
            painter.drawImage(QRectF(x0, band.top(), std::max(x1 - x0, 1), band.height()), strip, source);
            if (pieceEnd <= t) break;
            t = pieceEnd;
        }
    }
    if (p.downloading) {
        painter.setFont(font_);
        painter.setPen(QColor(0, 0, 0xFF));
        painter.drawText(QRect(bandLeft, line_.timeTop, bandWidth, line_.timeHeight), Qt::AlignCenter,
                         "Downloading File List...");
    }

    // Comes before the bars and markers, because their UpdateTool calls below set up the tools for
    // what is visible now.
    if (dialog_ != nullptr) dialog_->tooltip().DeactivateAreaTools(this);
    if (p.showSchedules)
        DrawBars(painter, p, p.schedules, p.selectedSchedule, true,
                 selectsSchedules_ ? kRecordScheduleTools : kScheduleTools);
    if (p.showRecordings && !p.recordings.empty()) {
        DrawBars(painter, p, p.recordings, p.selectedRecording, false, kRecordingTools);
        // Runs backwards so that where icons overlap, the earlier item's lies on top.
        for (size_t i = p.recordings.size(); i-- > 0;) {
            const TimeNavEntry &e = p.recordings[i];
            const int64_t x = XOf(p, e.start);
            if (x < bandLeft || x >= bandLeft + bandWidth) continue;
            const char *icon = nullptr;
            int row = line_.statusRow;
            // Motion items use the marker row; other items use the status row, where the delete
            // mark beats new and new beats unviewed. A viewed item with neither mark gets no icon.
            if (e.kind == kEntryMotion) {
                icon = "motionIcon.bmp";
                row = line_.markerRow;
            } else if (e.eventFlags & kEntryNavMark) {
                icon = "deleteIcon.bmp";
            } else if (e.eventFlags & kEntryNew) {
                icon = "newIcon.bmp";
            } else if (!(e.eventFlags & kEntryViewed)) {
                icon = "unviewedIcon.bmp";
            }
            auto it = icon != nullptr ? icons_.find(icon) : icons_.end();
            if (it != icons_.end()) it->second.Draw(painter, Clip(x - it->second.width() / 2), row);
        }
    }
    // The server's event markers.
    for (size_t i = 0; i < p.events.size(); ++i) {
        const RulerEventMarker &m = p.events[i];
        if (m.time < range.from || range.to < m.time) continue;
        const int x = Clip(XOf(p, m.time));
        auto it = icons_.find(m.icon);
        const int w = it != icons_.end() ? it->second.width() : 8;
        const int h = it != icons_.end() ? it->second.height() : 8;
        if (it != icons_.end()) it->second.Draw(painter, x - w / 2, line_.markerRow);
        if (dialog_ != nullptr)
            dialog_->tooltip().UpdateTool(
                this, kEventTools + static_cast<uint32_t>(std::min<size_t>(i, kToolsPerList)), m.tip,
                QRect(x - w / 2, line_.markerRow, w, h), QImage());
    }

    DrawTicks(painter, p);
    DrawDayMark(painter, p, p.dayStart);
    DrawDayMark(painter, p, p.nextDayStart);

    if (p.selectedSchedule >= 0 && p.selectedSchedule < static_cast<int>(p.schedules.size())) {
        const TimeNavEntry &e = p.schedules[static_cast<size_t>(p.selectedSchedule)];
        DrawBracket(painter, Clip(XOf(p, e.start)));
        DrawBracket(painter, Clip(XOf(p, e.end)));
    }
    if (p.markersOn) {
        const int x0 = Clip(XOf(p, p.markerStart)), x1 = Clip(XOf(p, p.markerEnd));
        if (!markerBack_.isNull()) {
            // About half opacity lets the bars show through; it has to go back to 1 before the
            // brackets are drawn.
            painter.setOpacity(128.0 / 255.0);
            painter.drawImage(QRect(x0, line_.barTop, std::max(x1 - x0, 1), markerBack_.height()),
                              markerBack_);
            painter.setOpacity(1.0);
        }
        DrawBracket(painter, x0);
        DrawBracket(painter, x1);
    }
    if (p.showRecordings && p.hasFrameTime) {
        const int x = Clip(XOf(p, p.frameTime));
        const int bottom = line_.tickTop + line_.tickHeight;
        painter.setPen(Colour(colours_[7]));
        painter.drawLine(x, line_.barTop + line_.barHeight, x, bottom);
        painter.setBrush(Colour(colours_[7]));
        painter.drawPolygon(QPolygon({QPoint(x, bottom - 8), QPoint(x + 6, bottom - 4), QPoint(x, bottom)}));
        painter.setBrush(Qt::NoBrush);
    }
}

void CRulerWnd::DrawBars(QPainter &painter, const RulerPicture &p, const std::vector<TimeNavEntry> &items,
                         int selected, bool schedules, uint32_t firstToolId) {
    const RulerTimeRange range = p.scale.VisibleRange(p.centre);
    const int bandLeft = line_.bandLeft, bandRight = bandLeft + std::min(line_.bandWidth, p.scale.width());
    uint32_t tool = firstToolId;
    for (size_t i = 0; i < items.size(); ++i) {
        const TimeNavEntry &e = items[i];
        const Timeval end = DrawnEnd(e, p.openEnd);
        if (end < range.from || !(e.start < range.to)) continue;
        const int64_t trueStart = XOf(p, e.start);
        const int x0 = Clip(std::max<int64_t>(trueStart, bandLeft));
        // The end is pushed at least one pixel past the start, so a very short item at a coarse
        // zoom stays visible, and is then cut at the band's edge.
        const int x1 = Clip(std::min<int64_t>(std::max<int64_t>(XOf(p, end), trueStart + 1), bandRight));
        if (x1 <= x0) continue;
        const QRect bar(x0, line_.barTop, x1 - x0, line_.barHeight);
        if (const QImage *picture = BarPicture(e.code)) {
            // Tiled from the item's true start, so the pattern moves with it.
            painter.save();
            // Narrows the clip to the bar so the last tile does not spill over; restore brings the
            // band clip back for the next item.
            painter.setClipRect(bar, Qt::IntersectClip);
            const int w = std::max(picture->width(), 1);
            // Starts at the last tile edge at or before x0, skipping hidden tiles: with trueStart
            // -1000, x0 10 and w 64 the first tile lands at -1000 + 15 x 64 = -40.
            for (int64_t x = trueStart + (x0 - trueStart) / w * w; x < x1; x += w)
                painter.drawImage(QRect(Clip(x), line_.barTop, w, line_.barHeight), *picture);
            painter.restore();
        }
        // Ids count drawn bars, not list positions; once 9999 are used the remaining bars go
        // without a tip.
        if (dialog_ != nullptr && tool < firstToolId + kToolsPerList) {
            const std::string tip = schedules ? ScheduleTip(e, p.sourceName, p.channel)
                                              : RecordingTip(e, end, p.sourceName, p.channel);
            dialog_->tooltip().UpdateTool(this, tool++, tip, bar, QImage());
        }
        if (static_cast<int>(i) == selected) {
            painter.setPen(QPen(Colour(colours_[5]), 2));
            painter.drawLine(x0, line_.barTop + 1, x1, line_.barTop + 1);
            painter.drawLine(x0, line_.barTop + line_.barHeight - 1, x1, line_.barTop + line_.barHeight - 1);
        }
    }
}

void CRulerWnd::DrawTicks(QPainter &painter, const RulerPicture &p) {
    const RulerGrid grid = ComputeGrid(p.scale, p.centre);
    const int left = line_.bandLeft, right = left + std::min(line_.bandWidth, p.scale.width());
    const int ticks = p.scale.row().ticksPerDivision, pixelsPerTick = p.scale.pixelsPerTick();
    const int base = line_.tickBaseline;
    painter.setPen(Colour(colours_[0]));
    painter.setFont(font_);
    for (const RulerDivision &d : grid.divisions) {
        const int64_t x = left + d.x;
        for (int j = 0; j < ticks; ++j) {
            const int64_t tx = x + int64_t{j} * pixelsPerTick;
            if (tx < left + kMargin || tx > right - kMargin) continue;
            // A division gets 7 pixels, the middle tick of an even count 4, the rest 2: with 6
            // ticks j = 3 is the middle one, with 5 there is none.
            const int length = j == 0 ? 7 : (ticks % 2 == 0 && j == ticks / 2) ? 4 : 2;
            painter.drawLine(Clip(tx), base, Clip(tx), base + length);
        }
        // Lets through labels of divisions just outside the band, as the text box is 50 pixels
        // wide around x.
        if (x < left - 30 || x > right + 30) continue;
        // Labels may reach past the band's ends into the ruler's margins.
        painter.setClipping(false);
        painter.setPen(Colour(colours_[1]));
        painter.drawText(QRect(Clip(x - 24), base + 6, 50, 18), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(d.label));
        // Turns the band clip back on, unchanged; the next division's ticks rely on it.
        painter.setClipping(true);
        painter.setPen(Colour(colours_[0]));
    }
}

void CRulerWnd::DrawDayMark(QPainter &painter, const RulerPicture &p, int64_t seconds) {
    const RulerTimeRange range = p.scale.VisibleRange(p.centre);
    // Draw passes both day boundaries whether or not they are in view; one out of range is dropped
    // here, before the cast to 32 bits.
    if (seconds < range.from.seconds || seconds > range.to.seconds) return;
    const int x = Clip(XOf(p, Timeval{static_cast<int32_t>(seconds), 0}));
    const int y = line_.tickBaseline - 14;
    const QColor c = Colour(colours_[6]);
    painter.setPen(c);
    painter.drawLine(x, line_.tickBaseline - 12, x, line_.tickTop + line_.tickHeight);
    painter.setBrush(c);
    painter.drawPolygon(QPolygon({QPoint(x, y + 2), QPoint(x + 6, y + 6), QPoint(x, y + 10)}));
    painter.setBrush(Qt::NoBrush);
    const CalendarTime day = LocalCalendarOf(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", day.month, day.day, day.year);
    painter.setFont(font_);
    painter.drawText(QRect(x + 7, y, 73, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Draws a raised 6-pixel bar centred on x, light on top and left, dark below and right. The mouse
// handlers grab a marker within 3 pixels of x, which matches this width.
void CRulerWnd::DrawBracket(QPainter &painter, int x) {
    const QRect r(x - 3, line_.barTop, 6, line_.barHeight);
    painter.fillRect(r, Colour(colours_[3]));
    painter.setPen(Qt::white);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(Qt::black);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

// ---------------------------------------------------------------------------
// The mouse.

void CRulerWnd::mousePressEvent(QMouseEvent *event) {
    // Runs before the checks, so a press on a ruler without a source still counts as activity.
    if (onUserActivity) onUserActivity();
    if (source_ == nullptr || !isEnabled()) return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        source_->RulerZoomOut();
        update();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (dialog_ != nullptr && dialog_->refreshing()) return;
    RulerPicture p;
    if (!source_->RulerSnapshot(p)) return;
    p.scale.setPixelStep(pixelStep_);
    // Dragging and marker moves go on using this picture's scale and times, so a zoom or update
    // during the drag does not shift their reference.
    pressed_ = p;
    const int axis = WindowToAxis(at.x());
    grabbedMarker_ = -1;
    if (p.markersOn) {
        // Checked before bars and drag bands so that a marker lying over a bar can be grabbed; the
        // start marker wins when both are in reach.
        if (std::llabs(XOf(p, p.markerStart) - at.x()) <= 3)
            grabbedMarker_ = 0;
        else if (std::llabs(XOf(p, p.markerEnd) - at.x()) <= 3)
            grabbedMarker_ = 1;
    }
    if (grabbedMarker_ < 0 && InBars(at.y())) {
        if (selectsSchedules_) {
            const RulerHit hit = HitTestItems(p.schedules, false, p.scale, p.centre, axis, p.openEnd);
            source_->RulerScheduleClicked(hit.index);
        }
        if (p.showRecordings) {
            const RulerHit hit = HitTestItems(p.recordings, true, p.scale, p.centre, axis, p.openEnd);
            // An item at most 16 pixels wide, or one hit through its slack (width 0), zooms in
            // about the pointer instead of being selected. At the finest level no zoom is left, so
            // the click selects.
            if (hit.index >= 0 && hit.widthPixels <= 16 && p.scale.level() < kRulerFinestLevel) {
                source_->RulerZoomAt(axis);
            } else if (hit.index >= 0) {
                source_->RulerRecordingClicked(hit.index);
                const Timeval t = p.scale.TimeAtPoint(p.centre, axis);
                if (dialog_ != nullptr) dialog_->OnRulerTimeSelected(name, t.seconds, t.microseconds);
            } else {
                source_->RulerSelectionCleared();
            }
        }
        update();
        return;
    }
    if (grabbedMarker_ < 0 && InDragBands(at.y())) {
        dragging_ = true;
        anchorX_ = at.x();
        anchorTime_ = p.centre;
        setCursor(Qt::ClosedHandCursor);
    }
}

void CRulerWnd::mouseMoveEvent(QMouseEvent *event) {
    if (onUserActivity) onUserActivity();
    const QPoint at = event->position().toPoint();
    spriteX_ = at.x();
    update();
    if (source_ == nullptr || !isEnabled()) return;
    const RulerScale scale = pressed_.scale;
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        // Row 4 at step 1 moves 10 seconds per pixel, so 30 pixels to the right set the centre 300
        // seconds earlier. Measuring from the press rather than the last move keeps rounding from
        // adding up.
        const int64_t us =
            int64_t{at.x() - anchorX_} * scale.row().secondsPerTick * 1000000 / scale.pixelsPerTick();
        source_->RulerDragTo(FromMicroseconds(ToMicroseconds(anchorTime_) - us));
        return;
    }
    if (grabbedMarker_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        const Timeval t = scale.TimeAtPoint(pressed_.centre, WindowToAxis(at.x()));
        // The other marker keeps its place from the press; the pair may be out of order once one
        // is dragged past the other.
        source_->RulerMarkersMoved(t, grabbedMarker_ == 0 ? pressed_.markerEnd : pressed_.markerStart);
        setCursor(Qt::SizeHorCursor);
        return;
    }
    RulerPicture p;
    if (!source_->RulerSnapshot(p)) return;
    p.scale.setPixelStep(pixelStep_);
    const int axis = WindowToAxis(at.x());
    source_->RulerPointerAt(p.scale.TimeAtPoint(p.centre, axis));
    if (p.markersOn &&
        (std::llabs(XOf(p, p.markerStart) - at.x()) <= 3 || std::llabs(XOf(p, p.markerEnd) - at.x()) <= 3)) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    if (InBars(at.y())) {
        if (p.showRecordings) {
            const RulerHit hit = HitTestItems(p.recordings, true, p.scale, p.centre, axis, p.openEnd);
            if (hit.index >= 0) {
                // Repeats the press test, so the cross cursor announces a zoom and the hand a
                // selection.
                const bool zoom = hit.widthPixels <= 16 && p.scale.level() < kRulerFinestLevel;
                setCursor(zoom ? Qt::CrossCursor : Qt::PointingHandCursor);
                source_->RulerShowItemText(hit.index, -1);
                return;
            }
        }
        // Schedules come after recordings, so a recording over a schedule takes the pointer. Their
        // text shows on either kind of ruler, but the hand appears where a click selects them.
        const RulerHit hit = HitTestItems(p.schedules, false, p.scale, p.centre, axis, p.openEnd);
        if (hit.index >= 0) {
            setCursor(selectsSchedules_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
            source_->RulerShowItemText(-1, hit.index);
            return;
        }
    }
    // Two -1s bring back the selection's text.
    source_->RulerShowItemText(-1, -1);
    setCursor(InDragBands(at.y()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CRulerWnd::mouseReleaseEvent(QMouseEvent *event) {
    if (dragging_) setCursor(Qt::OpenHandCursor);
    dragging_ = false;
    grabbedMarker_ = -1;
    QWidget::mouseReleaseEvent(event);
    CSkinDialog::ReleaseKnobDrags();
}

void CRulerWnd::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (source_ != nullptr && isEnabled() && event->button() == Qt::LeftButton && InDragBands(at.y())) {
        source_->RulerZoomAt(WindowToAxis(at.x()));
        update();
    }
}

void CRulerWnd::wheelEvent(QWheelEvent *event) {
    // The main window routes the wheel to the playback navigator.
    event->ignore();
}

// ---------------------------------------------------------------------------
// The skin's RULERINFO lines.

void CreateRuler(SkinLoad &load, const std::string &text) {
    RulerLine line = ReadRulerLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    // Comes before the constructor, which derives the pixel step from the window rectangle.
    const QRect windowRect = load.Place(*panel, line.rect, line.region);
    // The dialog is passed twice, as the ruler's dialog and as its Qt parent; as parent it deletes
    // the ruler.
    auto *ruler = new CRulerWnd(&load.dialog(), &load.dialog(), windowRect, line);
    ruler->controlId = load.NextControlId();
    ruler->panel = panel;
    ruler->name = line.name;
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    const QRect &r = looks.rect;
    QImage enabled, disabled;
    // The right and bottom edges are left plus width and top plus height, because QRect::right()
    // and bottom() are one less.
    CutBitmap(enabled, looks.main, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    CutBitmap(disabled, looks.disabled, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    if (disabled.isNull()) disabled = enabled;
    ruler->SetColors(line.colours);
    std::string folder = load.PicturePath(line.folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    ruler->SetImages(folder, enabled.convertToFormat(QImage::Format_RGB32),
                     disabled.convertToFormat(QImage::Format_RGB32));
    // Until the ruler has a source, Render has just the grey image and the look to show.
    load.Add(ruler);
}

}  // namespace nw
