/*
 * Shows tips for registered tools by watching the events of the whole application. Mouse moves go
 * from eventFilter through RelayEvent to FindTool; a tool that is hit becomes pending and starts
 * the show timer, and OnShowTimer shows the tip if the pointer has stayed put. pendingTool_ and
 * shownTool_ hold places in tools_, or a special mark for a help tip, and decide whether a move
 * starts, keeps or hides a tip. current_ is a copy with the defaults filled in, and showing and
 * painting work from it. Create must come first, since without an owner no tool is found.
 */
#include "skinning/tooltip.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>
#include <algorithm>

namespace nw {

namespace {

// Colours of the classic desktop for the tooltip's own roles: black text on
// pale yellow, grey shadows.
constexpr ColourRef kInfoText = 0x000000;
// The lowest byte is red and the third is blue, so this is red 255, green 255, blue 225.
constexpr ColourRef kInfoBackground = 0xE1FFFF;
constexpr ColourRef kButtonShadow = 0x808080;

// The position of each entry matters: slots 18 to 20 are the default background colours, 24 is the
// shadow and 25 the outline, and the markup functions receive the whole palette.
TooltipPalette DefaultPalette() {
    return {0x000000, 0x800000, 0x008000, 0x808000,      0x000080,        0x800080,        0x008080,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,      0x0000FF,        0xFF00FF,        0x00FFFF,
            0xC0C0C0, 0xFFFFFF, 0x000000, kInfoText,     kInfoBackground, kInfoBackground, kInfoBackground,
            0xEE0000, 0x8B1A55, 0x0000FF, kButtonShadow, kInfoText};
}

QColor ToColour(ColourRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QFont FontOf(const QFont &base, const MarkupFont &f) {
    QFont font = base;
    // QFont accepts weights from 1 to 1000, so a weight from the markup is held to that range.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

// The measures of the tooltip's font and pictures.
class QtMarkupMetrics : public MarkupMetrics {
public:
    // The picture function is kept by reference, so it must outlive this object; the callers here
    // pass the tooltip's own member.
    QtMarkupMetrics(const QFont &base, const std::function<QImage(const MarkupPicture &)> &pictures)
        : base_(base), metrics_(base), pictures_(pictures) {}
    int BaseHeight() const override { return metrics_.height(); }
    int BaseWeight() const override { return base_.weight(); }
    int AverageCharWidth() const override { return metrics_.averageCharWidth(); }
    QSize TextSize(const std::string &text, const MarkupFont &font) const override {
        QFontMetrics m(FontOf(base_, font));
        return QSize(m.horizontalAdvance(QString::fromStdString(text)), m.height());
    }
    QSize PictureSize(const MarkupPicture &picture) const override {
        QImage image = Picture(picture);
        if (image.isNull()) return QSize();
        // Each side falls back on its own: a 32 by 16 picture with cx 64 and cy 0 measures 64 by
        // 16.
        return QSize(picture.cx > 0 ? picture.cx : image.width(),
                     picture.cy > 0 ? picture.cy : image.height());
    }
    QImage Picture(const MarkupPicture &picture) const { return pictures_ ? pictures_(picture) : QImage(); }

private:
    QFont base_;
    QFontMetrics metrics_;
    const std::function<QImage(const MarkupPicture &)> &pictures_;
};

}  // namespace

CPPTooltip::CPPTooltip(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      palette_(DefaultPalette()),
      cursor_([] { return QCursor::pos(); }) {
    // A tip that took activation would deactivate the owner's window, and eventFilter hides the
    // tip when that happens.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    font_ = QApplication::font();
}

CPPTooltip::~CPPTooltip() {
    // The application object may already be gone when a tooltip is destroyed late.
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool CPPTooltip::Create(QWidget *owner, bool balloon) {
    if (owner == nullptr) return false;
    // The filter is installed while there is no owner yet; a later call only changes the owner,
    // font and sizes.
    if (owner_ == nullptr) qApp->installEventFilter(this);
    owner_ = owner;
    font_ = QApplication::font();
    sizes_ = balloon ? kBalloonSizes : kPlainSizes;
    return true;
}

void CPPTooltip::DropDeadTools() {
    // Tools of windows that are gone can never be shown again; they go while
    // no tip refers to a tool by its place.
    if (pendingTool_ >= 0 || shownTool_ >= 0) return;
    // hasWindow tells a tool whose window has been destroyed from one registered in screen
    // coordinates, which has a null window from the start.
    std::erase_if(tools_, [](const TooltipTool &t) { return t.hasWindow && t.window.isNull(); });
    // Erasing shifts the places, so the remembered one no longer means anything.
    lastFound_ = 0;
}

void CPPTooltip::AddTool(QWidget *window, const std::string &text, const QRect *rect, uint32_t id) {
    DropDeadTools();
    TooltipTool tool;
    tool.window = window;
    tool.hasWindow = window != nullptr;
    tool.id = id;
    // A missing rectangle is stored as an empty one, which FindTool takes as the whole window.
    tool.rect = rect != nullptr ? *rect : QRect();
    tool.text = text;
    tools_.push_back(std::move(tool));
}

// Looks for the id starting just after the last hit and wrapping round, so updates that arrive in
// registration order match at the first try. With four tools and the last hit at 1, the order is
// 2, 3, 0, 1. The match goes by id alone, and a tool that is found keeps its window. With no tools
// the loop does not run, so there is no remainder by zero.
void CPPTooltip::UpdateTool(QWidget *window, uint32_t id, const std::string &text, const QRect &rect,
                            const QImage &icon) {
    const size_t n = tools_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (lastFound_ + 1 + k) % n;
        if (tools_[i].id == id) {
            tools_[i].text = text;
            tools_[i].rect = rect;
            tools_[i].icon = icon;
            tools_[i].active = true;
            lastFound_ = i;
            return;
        }
    }
    AddTool(window, text, &rect, id);
    // AddTool appends after any clean-up, so the last tool is the new one.
    tools_.back().icon = icon;
}

// Tools are switched off rather than erased, so the places held in pendingTool_ and shownTool_
// stay right; UpdateTool switches a tool on again.
void CPPTooltip::DeactivateAreaTools() {
    for (TooltipTool &t : tools_) {
        if (t.id < kAreaToolLimit) t.active = false;
    }
}

void CPPTooltip::DeactivateAreaTools(const QWidget *window) {
    for (TooltipTool &t : tools_) {
        if (t.id < kAreaToolLimit && t.window == window) t.active = false;
    }
}

// Accepts only the native window objects. The application filter sees a mouse event again for the
// widgets it is passed to, and taking those too would handle one move several times.
bool CPPTooltip::Belongs(QObject *object) const {
    if (owner_ == nullptr) return false;
    auto *window = qobject_cast<QWindow *>(object);
    if (window == nullptr) return false;
    return window == owner_->window()->windowHandle() || window == windowHandle();
}

bool CPPTooltip::eventFilter(QObject *watched, QEvent *event) {
    if (Belongs(watched)) {
        RelayEvent(event);
    } else if (owner_ != nullptr && watched == owner_.data() &&
               (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate)) {
        Hide();
    } else if (owner_ != nullptr && watched == owner_->window() &&
               event->type() == QEvent::WindowDeactivate) {
        Hide();
    }
    // The filter only watches: false lets the event go on to its receiver.
    return false;
}

void CPPTooltip::RelayEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress: Hide(); return;
    case QEvent::MouseMove: {
        const QPoint point = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A repeated report of the same point must not count as movement, or it would restart the
        // delay of a pending tip.
        if (point == lastPoint_) return;
        // While a help tip is up, moves are ignored and lastPoint_ keeps the place the tip was
        // shown for.
        if (pendingTool_ == kHelpTip || shownTool_ == kHelpTip) return;
        if (QApplication::activeWindow() == nullptr && !(defaultStyles_ & kTipTrackInactive)) return;
        lastPoint_ = point;
        const int found = FindTool(point);
        // This also holds for a tool that is already pending, so each real move restarts the delay
        // and the tip appears only once the pointer rests.
        if (found >= 0 && found != shownTool_) {
            Pend(found);
        } else if (found >= 0) {
            // The tool whose tip was shown.
            if (!isVisible() || !(current_.behaviour & kTipKeepInside)) {
                // Without this flag the tip is hidden but shownTool_ stays set, which keeps the
                // tool quiet until the pointer leaves it.
                if (current_.behaviour & kTipShowAgain)
                    Pend(found);
                else
                    Hide();
            }
        } else if (!(PointerOverTip() && (current_.behaviour & kTipKeepInside))) {
            // Off all tools both marks are cleared, so coming back to the same tool starts a new
            // tip.
            Hide();
            pendingTool_ = kNone;
            shownTool_ = kNone;
        }
        return;
    }
    default: return;
    }
}

void CPPTooltip::Pend(int index) {
    shownTool_ = kNone;
    HideWindow();
    // The copy is taken now, so updating the tool during the delay does not change the tip on its
    // way.
    current_ = Effective(tools_[index]);
    pendingTool_ = index;
    showTimer_.start(std::max(initialDelay_, 0), this);
}

// Fills in the tooltip's defaults for each group of settings the tool has not marked as its own in
// ownMask. Because this happens when a tip is prepared, a changed default reaches the tools that
// never set that group themselves.
TooltipTool CPPTooltip::Effective(const TooltipTool &tool) const {
    TooltipTool t = tool;
    if (!(t.ownMask & kOwnStyles)) t.styles = defaultStyles_;
    if (!(t.ownMask & kOwnDirection)) t.direction = defaultDirection_;
    if (!(t.ownMask & kOwnBehaviour)) t.behaviour = defaultBehaviour_;
    if (!(t.ownMask & kOwnColours)) {
        t.beginColour = palette_[18];
        t.midColour = palette_[19];
        t.endColour = palette_[20];
    }
    return t;
}

// Shows the tip at once by calling OnShowTimer directly; the help mark makes that method skip its
// pointer checks. The mark must be set before the call, and lastPoint_ supplies the position. The
// point is taken in the owner's coordinates, or as a screen point when there is no owner.
void CPPTooltip::ShowHelpTooltip(QPoint clientPoint, const std::string &text, const QImage &icon) {
    shownTool_ = kNone;
    pendingTool_ = kHelpTip;
    TooltipTool tip;
    tip.window = owner_;
    tip.hasWindow = owner_ != nullptr;
    tip.text = text;
    tip.icon = icon;
    current_ = Effective(tip);
    lastPoint_ = owner_ != nullptr ? owner_->mapToGlobal(clientPoint) : clientPoint;
    OnShowTimer();
}

// Stops both timers along with the window, so no late tick can show or hide a tip that came after.
// The two marks are left for the caller to settle.
void CPPTooltip::HideWindow() {
    showTimer_.stop();
    autoPopTimer_.stop();
    hide();
}

// An ordinary tool's marks stay as they are, so a tip dismissed by a click or key does not come
// straight back on the next small move over the same tool, unless its behaviour asks for that.
void CPPTooltip::Hide() {
    HideWindow();
    if (shownTool_ == kHelpTip) shownTool_ = kNone;
    // A help tip that is gone leaves nothing pending, so the pointer is
    // watched again.
    if (pendingTool_ == kHelpTip) pendingTool_ = kNone;
}

void CPPTooltip::timerEvent(QTimerEvent *event) {
    if (event->timerId() == showTimer_.timerId())
        OnShowTimer();
    else if (event->timerId() == autoPopTimer_.timerId())
        OnAutoPopTimer();
    else
        QWidget::timerEvent(event);
}

void CPPTooltip::OnShowTimer() {
    HideWindow();
    QPoint point = lastPoint_;
    if (pendingTool_ != kHelpTip) {
        // The tool list may have changed during the delay, so the place is checked before it is
        // used.
        if (pendingTool_ < 0 || static_cast<size_t>(pendingTool_) >= tools_.size()) return;
        const QPoint cursor = cursor_();
        // The tip appears only if the pointer is still over the same tool and exactly where the
        // last handled move left it.
        if (FindTool(cursor) != pendingTool_) return;
        if (cursor != lastPoint_) return;
        point = cursor;
    }
    ShowAt(point);
    // ShowAt returns without showing a tip that has neither text nor icon, hence the visibility
    // check. An auto-pop time of 0 leaves the tip open.
    if (isVisible() && autoPopTime_ != 0 && !(current_.behaviour & kTipNoAutoPop)) {
        autoPopTimer_.start(autoPopTime_, this);
    }
}

void CPPTooltip::OnAutoPopTimer() {
    // The timer repeats, so a tip kept open under the pointer is tested again after each further
    // period.
    if (PointerOverTip() && (current_.behaviour & kTipNoPopOverTip)) return;
    Hide();
}

bool CPPTooltip::PointerOverTip() const { return isVisible() && geometry().contains(cursor_()); }

// Measures the content, derives the tip's size, places it on the screen, cuts its shape and only
// then shows it. Each step uses the result of the one before, and paintEvent relies on the text
// size, direction and shape stored here.
void CPPTooltip::ShowAt(QPoint point) {
    const bool hasIcon = !current_.icon.isNull();
    if (!hasIcon && current_.text.empty()) return;
    QtMarkupMetrics metrics(font_, pictures_);
    textSize_ = current_.text.empty() ? QSize() : MeasureMarkup(current_.text, metrics, palette_).size;
    const QSize iconSize = hasIcon ? current_.icon.size() : QSize();
    const QSize size =
        TooltipSizeFor(textSize_, iconSize, hasIcon, !current_.text.empty(), current_.styles, sizes_);
    // Without a primary screen the tip is placed as if on one of 65536 by 65536 pixels.
    QSize screen(1 << 16, 1 << 16);
    if (QScreen *primary = QGuiApplication::primaryScreen()) screen = primary->geometry().size();
    int direction = current_.direction;
    const QRect rect = PlaceTooltip(point, size, direction, current_.styles, sizes_, screen);
    // The direction as it stands after placing is kept, since the shape and the painting must
    // agree on it.
    currentDirection_ = direction;
    // The anchor in the tip's own coordinates: point (300, 200) with the tip's corner at (280,
    // 150) gives (20, 50).
    tipPoint_ = point - rect.topLeft();
    shape_ = ShapeTooltip(size, tipPoint_, direction, current_.styles, sizes_);
    // The window is 2 pixels larger each way than the measured size; paintEvent takes them off
    // again.
    setGeometry(rect.x(), rect.y(), size.width() + 2, size.height() + 2);
    setMask(shape_.window);
    // Set only once the tip is really about to show, so an empty tip does not count as shown.
    shownTool_ = pendingTool_;
    show();
    update();
}

// Finds the window under the point, lists it with its parents up to the owner, and returns the
// first active tool that covers the point. The nearest window is asked first, so a tool on a
// button beats one on the panel behind it. Within one window the tool added last wins: if tools 0
// and 2 both cover the point, the answer is 2.
int CPPTooltip::FindTool(QPoint screenPoint) const {
    if (owner_ == nullptr) return kNone;
    QWidget *under = QApplication::widgetAt(screenPoint);
    if (under == nullptr || under == this) {
        // Under the tip itself (or where the platform knows no window): the
        // owner's window at that point.
        QWidget *top = owner_->window();
        const QPoint local = top->mapFromGlobal(screenPoint);
        under = nullptr;
        if (top->isVisible() && top->rect().contains(local)) {
            under = top->childAt(local);
            if (under == nullptr) under = top;
        }
    }
    // Disabled windows are seen through to their parents unless asked for.
    if (!(defaultStyles_ & kTipDisabledChildren)) {
        while (under != nullptr && under != owner_ && !under->isEnabled()) under = under->parentWidget();
    }
    // The window under the point and, below the owner, its parents: a tool
    // on a control covers the control's own child windows too.
    std::vector<QWidget *> candidates;
    for (QWidget *w = under; w != nullptr; w = w->parentWidget()) {
        candidates.push_back(w);
        // Climbing ends at the owner or at a top-level window, so tools on windows further out are
        // not considered.
        if (w == owner_ || w->isWindow()) break;
    }
    // Tools in screen coordinates are found over any window or none.
    if (candidates.empty()) candidates.push_back(nullptr);
    for (QWidget *candidate : candidates) {
        for (int i = static_cast<int>(tools_.size()) - 1; i >= 0; --i) {
            const TooltipTool &t = tools_[i];
            if (!t.active) continue;
            if (t.hasWindow) {
                // The null test matters: the pointer of a tool whose window was destroyed is null
                // too, and would otherwise match the empty candidate.
                if (candidate == nullptr || t.window != candidate) continue;
                // This rectangle is in the window's own coordinates, while the one of a tool
                // without a window, tested below, is in screen coordinates.
                if (t.rect.isEmpty() || t.rect.contains(candidate->mapFromGlobal(screenPoint))) return i;
            } else if (t.rect.isEmpty() || t.rect.contains(screenPoint)) {
                return i;
            }
        }
        if (candidate == owner_) break;
    }
    return kNone;
}

// Paints from back to front: shadow, body, outline, icon, then the markup items. The clip region
// set for the body stays in force for everything after it, so nothing spills outside the tip's
// shape.
void CPPTooltip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const int styles = current_.styles;
    QRect area(0, 0, width() - 2, height() - 2);
    if (styles & kTipShadow) {
        painter.setClipRegion(shape_.shadow);
        painter.fillRect(rect(), ToColour(palette_[24]));
        // The shadow takes its strip from the right and bottom, so the content area gives up that
        // much.
        area.adjust(0, 0, -sizes_[kShadowWidth], -sizes_[kShadowHeight]);
    }
    painter.setClipRegion(shape_.body);
    painter.fillRect(rect(), ToColour(current_.beginColour));
    // The outline: the body less the body shrunk by the border size.
    const int bw = std::max(sizes_[kBorderWidth], 0), bh = std::max(sizes_[kBorderHeight], 0);
    QRegion inner = shape_.body.intersected(shape_.body.translated(bw, 0))
                        .intersected(shape_.body.translated(-bw, 0))
                        .intersected(shape_.body.translated(0, bh))
                        .intersected(shape_.body.translated(0, -bh));
    // A pixel counts as inner only if the pixels one border width away on all four sides lie in
    // the body too, so what remains follows the curves and the pointer of the shape. With border
    // sizes of 0 nothing remains and no outline is drawn.
    for (const QRect &r : shape_.body.subtracted(inner)) painter.fillRect(r, ToColour(palette_[25]));

    const bool below = currentDirection_ == kBelowLeft || currentDirection_ == kBelowRight;
    // The anchor's strip is at the top of a tip shown below its point and at the bottom otherwise,
    // so the content gives way on that side.
    area.adjust(sizes_[kMarginWidth], sizes_[kMarginHeight] + (below ? sizes_[kAnchorHeight] : 0),
                -sizes_[kMarginWidth], -sizes_[kMarginHeight] - (below ? 0 : sizes_[kAnchorHeight]));
    int textLeft = area.left();
    if (!current_.icon.isNull()) {
        const QSize icon = current_.icon.size();
        int y = area.top();
        if (styles & kTipIconCentred)
            y = area.top() + (area.height() - icon.height()) / 2;
        else if (styles & kTipIconBottom)
            y = area.top() + area.height() - icon.height();
        painter.drawImage(area.left(), y, current_.icon);
        // The text starts one margin to the right of the icon.
        textLeft = area.left() + icon.width() + sizes_[kMarginWidth];
    }
    if (current_.text.empty()) return;
    int textTop = area.top();
    if (styles & kTipTextCentred)
        textTop = area.top() + (area.height() - textSize_.height()) / 2;
    else if (styles & kTipTextBottom)
        textTop = area.top() + area.height() - textSize_.height();
    // The layout is worked out again with the same font, pictures and palette that ShowAt measured
    // with, so it should fit the stored text size.
    QtMarkupMetrics metrics(font_, pictures_);
    // QRect::right() is the last pixel inside, hence the 1; the lower bound keeps the width from
    // going negative beside a wide icon.
    const QRect textArea(textLeft, textTop, std::max(area.right() + 1 - textLeft, 0), textSize_.height());
    const MarkupLayout layout = LayoutMarkup(current_.text, metrics, palette_, textArea);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const MarkupItem &item : layout.items) {
        switch (item.kind) {
        case MarkupItem::Kind::Text:
            if (item.opaque) painter.fillRect(item.rect, ToColour(item.background));
            painter.setFont(FontOf(font_, item.font));
            painter.setPen(ToColour(item.colour));
            painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             QString::fromStdString(item.text));
            break;
        case MarkupItem::Kind::Rule: painter.fillRect(item.rect, ToColour(item.colour)); break;
        case MarkupItem::Kind::Picture: {
            QImage image = metrics.Picture(item.picture);
            if (image.isNull()) break;
            if (item.picture.masked) {
                // The loop below reads each pixel as one 32-bit QRgb, which needs this format.
                image = image.convertToFormat(QImage::Format_ARGB32);
                const QRgb key = qRgb(RedOf(item.picture.maskColour), GreenOf(item.picture.maskColour),
                                      BlueOf(item.picture.maskColour));
                for (int y = 0; y < image.height(); ++y) {
                    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        // Alpha is left out of the comparison, and a match becomes 0, which is
                        // fully transparent: with a pure green key, the pixel 0xFF00FF00 vanishes.
                        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
                    }
                }
            }
            painter.drawImage(item.rect, image);
            break;
        }
        }
    }
}

// A negative tool changes the defaults. A tool's first change starts from the current defaults, so
// add and remove act on the styles it had until then; from that moment it no longer follows the
// defaults. Removal comes last and wins over adding: styles 5 with add 2 and remove 1 become 6.
void CPPTooltip::SetStyles(int add, int remove, int tool) {
    if (tool < 0) {
        defaultStyles_ = (defaultStyles_ | add) & ~remove;
    } else if (static_cast<size_t>(tool) < tools_.size()) {
        TooltipTool &t = tools_[tool];
        if (!(t.ownMask & kOwnStyles)) t.styles = defaultStyles_;
        t.styles = (t.styles | add) & ~remove;
        t.ownMask |= kOwnStyles;
    }
}

void CPPTooltip::SetDirection(int direction, int tool) {
    // Only directions 0 to 3 exist; any other value leaves the setting as it was.
    if (direction < 0 || direction > 3) return;
    if (tool < 0) {
        defaultDirection_ = direction;
    } else if (static_cast<size_t>(tool) < tools_.size()) {
        tools_[tool].direction = direction;
        tools_[tool].ownMask |= kOwnDirection;
    }
}

// Replaces the whole set of flags, where SetStyles adds and removes single ones.
void CPPTooltip::SetBehaviour(int behaviour, int tool) {
    if (tool < 0) {
        defaultBehaviour_ = behaviour;
    } else if (static_cast<size_t>(tool) < tools_.size()) {
        tools_[tool].behaviour = behaviour;
        tools_[tool].ownMask |= kOwnBehaviour;
    }
}

void CPPTooltip::SetGradientColors(ColourRef begin, ColourRef middle, ColourRef end, int tool) {
    if (tool < 0) {
        // The default gradient lives in the palette, so SetColor on slots 18 to 20 changes it as
        // well.
        palette_[18] = begin;
        palette_[19] = middle;
        palette_[20] = end;
    } else if (static_cast<size_t>(tool) < tools_.size()) {
        TooltipTool &t = tools_[tool];
        t.beginColour = begin;
        t.midColour = middle;
        t.endColour = end;
        t.ownMask |= kOwnColours;
    }
}

// Negative times count as 0, which means no waiting for the initial delay but no automatic hiding
// for the auto-pop time. Other kinds are ignored.
void CPPTooltip::SetDelayTime(int kind, int milliseconds) {
    if (kind == kDelayInitial)
        initialDelay_ = std::max(milliseconds, 0);
    else if (kind == kDelayAutoPop)
        autoPopTime_ = std::max(milliseconds, 0);
}

void CPPTooltip::SetColor(int index, ColourRef colour) {
    // The mask keeps the three colour bytes and drops the top one; an index outside the palette is
    // ignored.
    if (index >= 0 && index < kTooltipPaletteSize) palette_[index] = colour & 0xFFFFFF;
}

void CPPTooltip::SetSize(int index, int value) {
    // Sizes stay between 0 and 4096, so the sums made from them when placing and painting remain
    // small.
    if (index >= 0 && index < kTooltipSizeCount) sizes_[index] = std::clamp(value, 0, 4096);
}

}  // namespace nw
