/*
 * Parses the tooltip markup and turns it into line sizes and positioned text, pictures and rules.
 * One engine does both passes over the same text: the measure pass records the width and height of
 * each line, and the draw pass looks them up by line number to align and place its items. Both
 * passes must therefore break lines at the same places, and measuring has to come first. Lines
 * break only at line feeds and br tags; nothing is wrapped to the area.
 */
#include "skinning/tooltip_markup.h"

#include <algorithm>
#include <cctype>

namespace nw {

namespace {

constexpr int64_t kMaxExtent = kMarkupMaxHeight;

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
std::string Lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Tag {
    std::string name;  // lower case, without the closing slash
    bool closing = false;
    bool hasValue = false;
    std::string value;
    std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case

    // Returns the first attribute of that name, so a repeated one is ignored. The pointer is into
    // this tag and lives no longer than it does.
    const std::string *Attribute(const std::string &n) const {
        for (const auto &a : attributes) {
            if (a.first == n) return &a.second;
        }
        return nullptr;
    }
};

// Only the blank separates parts of a tag; a tab or line break inside a tag name becomes part of
// the name.
bool IsSpace(char c) { return c == ' '; }

// A value: characters up to a space or ">", with tabs and line breaks skipped.
std::string ReadValue(const std::string &s, size_t &j) {
    // Quotes have no special meaning: they stay in the value, and a blank between them still ends
    // it.
    std::string v;
    while (j < s.size() && s[j] != ' ' && s[j] != '>') {
        if (s[j] != '\t' && s[j] != '\n' && s[j] != '\r') v.push_back(s[j]);
        ++j;
    }
    return v;
}

// Reads the tag that starts after the "<" at i; returns the index after its ">"
// (or the end of the text).
size_t ReadTag(const std::string &s, size_t i, Tag &tag) {
    size_t j = i;
    while (j < s.size() && IsSpace(s[j])) ++j;
    std::string name;
    while (j < s.size() && s[j] != ' ' && s[j] != '=' && s[j] != '>') name.push_back(s[j++]);
    if (!name.empty() && name[0] == '/') {
        tag.closing = true;
        name.erase(0, 1);
    }
    tag.name = Lower(name);
    // The equals sign must follow the name directly. After a blank it is no longer taken as the
    // tag's value.
    if (j < s.size() && s[j] == '=') {
        ++j;
        tag.hasValue = true;
        tag.value = ReadValue(s, j);
    }
    if (tag.name == "img" || tag.name == "icon" || tag.name == "bmp") {
        // Each round consumes at least one character, even for a stray equals sign with no name
        // before it, so the loop ends.
        for (;;) {
            while (j < s.size() && IsSpace(s[j])) ++j;
            if (j >= s.size() || s[j] == '>') break;
            std::string attr;
            while (j < s.size() && s[j] != ' ' && s[j] != '=' && s[j] != '>') attr.push_back(s[j++]);
            std::string value;
            if (j < s.size() && s[j] == '=') {
                ++j;
                value = ReadValue(s, j);
            }
            tag.attributes.emplace_back(Lower(attr), value);
        }
    }
    while (j < s.size() && s[j] != '>') ++j;
    // An unclosed tag swallows the rest of the text, and the result is then the text's length,
    // never beyond it.
    return j < s.size() ? j + 1 : j;
}

// A missing, zero or non-numeric value counts as one repeat, and large values are capped so that a
// tag can't ask for an unbounded number of steps.
int Repeat(const Tag &tag) {
    uint32_t n = tag.hasValue ? MarkupNumber(tag.value) : 1;
    if (n == 0) n = 1;
    return static_cast<int>(std::min<uint32_t>(n, kMarkupMaxRepeat));
}

// One pass over one text, measuring or drawing according to draw. It keeps references to the text,
// metrics and palette and a pointer to the measured layout, so these must outlive it. Run moves
// the result out, so an engine serves for a single run.
class Engine {
public:
    Engine(const std::string &text, const MarkupMetrics &metrics, const TooltipPalette &palette, bool draw,
           const QRect &area, const MarkupLayout *measured)
        : s_(text), metrics_(metrics), palette_(palette), draw_(draw), measured_(measured) {
        left_ = draw ? area.left() : 0;
        right_ = draw ? int64_t{area.left()} + area.width() : 0;
        y_ = draw ? area.top() : 0;
        pen_ = left_;
        baseHeight_ = std::max(0, metrics.BaseHeight());
        baseWeight_ = std::clamp(metrics.BaseWeight(), 1, 1000);
        font_.weight = baseWeight_;
        colour_ = palette[17];
        background_ = palette[18];
    }

    MarkupLayout Run() {
        size_t i = 0;
        const size_t n = s_.size();
        while (i < n) {
            const char c = s_[i];
            if (c == '\n') {
                LineBreak(1);
                ++i;
            } else if (c == '\t') {
                Tab(1);
                ++i;
            } else if (c == '<' && !(i + 1 < n && s_[i + 1] == '<')) {
                Tag tag;
                i = ReadTag(s_, i + 1, tag);
                Apply(tag);
            } else {
                // Gathers plain characters into one run up to the next tag, tab or line feed. A
                // doubled opening bracket yields one literal bracket, and carriage returns are
                // dropped, so a CR LF pair breaks the line once.
                std::string run;
                while (i < n) {
                    const char d = s_[i];
                    if (d == '\r') {
                        ++i;
                    } else if (d == '<') {
                        if (i + 1 < n && s_[i + 1] == '<') {
                            run.push_back('<');
                            i += 2;
                        } else {
                            break;
                        }
                    } else if (d == '\t' || d == '\n') {
                        break;
                    } else {
                        run.push_back(d);
                        ++i;
                    }
                }
                if (!run.empty()) Text(run);
            }
        }
        // Closes the last line, which has no break of its own. Even an empty text thus has one
        // line of base height.
        LineBreak(1);
        if (!draw_) {
            // Rules given in percent widen their lines by that share of the
            // widest line.
            int64_t widest = 0;
            // The widest line is taken before any share is added, so the order of lines doesn't
            // matter. With lines of 200 and 50, a 50% rule on the second makes it 50 + 100 = 150.
            for (int w : out_.lineWidths) widest = std::max<int64_t>(widest, w);
            int64_t largest = 0;
            for (size_t k = 0; k < out_.lineWidths.size(); ++k) {
                int64_t w = out_.lineWidths[k] + widest * percent_[k] / 100;
                out_.lineWidths[k] = static_cast<int>(std::min(w, kMaxExtent));
                largest = std::max<int64_t>(largest, out_.lineWidths[k]);
            }
            out_.size = QSize(static_cast<int>(largest), static_cast<int>(std::min(y_, kMaxExtent)));
        }
        return std::move(out_);
    }

private:
    int MeasuredWidth() const {
        if (measured_ != nullptr && line_ < measured_->lineWidths.size()) return measured_->lineWidths[line_];
        return 0;
    }
    int MeasuredHeight() const {
        if (measured_ != nullptr && line_ < measured_->lineHeights.size())
            return measured_->lineHeights[line_];
        return baseHeight_;
    }

    // The pen's x at the first run or picture of a line, by the alignment.
    void StartLine() {
        // The alignment is read once per line, at its first text or picture; an alignment tag
        // later in the line takes effect on the next one. In a 200 wide area a centred line of 80
        // starts 60 from the left.
        if (lineStarted_) return;
        lineStarted_ = true;
        if (!draw_) return;
        const int64_t width = MeasuredWidth();
        if (align_ == Align::Centre)
            pen_ = left_ + (right_ - left_ - width) / 2;
        else if (align_ == Align::Right)
            pen_ = right_ - width;
        else
            pen_ = left_;
    }

    // The pen never moves back and never gets further than the maximum extent from the left edge,
    // which keeps the later narrowing to int in range.
    void Advance(int64_t by) { pen_ = std::min(pen_ + std::max<int64_t>(by, 0), left_ + kMaxExtent); }

    void Text(const std::string &run) {
        StartLine();
        const QSize size = metrics_.TextSize(run, font_);
        if (draw_) {
            MarkupItem item;
            item.kind = MarkupItem::Kind::Text;
            // Text is lifted from the line's bottom by the base height, not its own. In a line
            // made 32 high by a picture, with a base height of 16, it starts 16 below the line's
            // top.
            item.rect = QRect(static_cast<int>(pen_), static_cast<int>(y_ + MeasuredHeight() - baseHeight_),
                              size.width(), size.height());
            item.text = run;
            item.font = font_;
            item.colour = colour_;
            item.background = background_;
            item.opaque = opaque_;
            out_.items.push_back(std::move(item));
        } else {
            lineHeight_ = std::max(lineHeight_, size.height());
        }
        Advance(size.width());
    }

    void Picture(const MarkupPicture &picture) {
        const QSize size = metrics_.PictureSize(picture);
        // A picture without a size leaves the line untouched: it neither starts it nor moves the
        // pen.
        if (size.isEmpty()) return;
        StartLine();
        if (draw_) {
            MarkupItem item;
            item.kind = MarkupItem::Kind::Picture;
            item.rect = QRect(static_cast<int>(pen_), static_cast<int>(y_ + MeasuredHeight() - size.height()),
                              size.width(), size.height());
            item.picture = picture;
            out_.items.push_back(std::move(item));
        } else {
            lineHeight_ = std::max(lineHeight_, size.height());
        }
        Advance(size.width());
    }

    // A plain number is a length in pixels and a percent sign makes it a share of the area, so a
    // tag without a value gives 100 pixels, not the full width.
    void Rule(const Tag &tag) {
        std::string value = tag.hasValue ? tag.value : "100";
        const bool percent = value.find('%') != std::string::npos;
        int64_t length = MarkupNumber(value);
        if (percent) {
            length = std::min<int64_t>(length, 100);
            if (!draw_) {
                // The current line has no entry in lineWidths yet, so its share goes one past the
                // end. The share is only noted here, because the widest line isn't known until the
                // whole text has been measured.
                percent_.resize(out_.lineWidths.size() + 1, 0);
                percent_.back() = std::min<int64_t>(percent_.back() + length, 100);
                return;
            }
            length = (right_ - left_) * length / 100;
        } else {
            length = std::min<int64_t>(length, kMarkupMaxRule);
        }
        if (draw_ && length > 0) {
            MarkupItem item;
            item.kind = MarkupItem::Kind::Rule;
            item.rect = QRect(static_cast<int>(pen_), static_cast<int>(y_ + MeasuredHeight() / 2),
                              static_cast<int>(length), 1);
            item.colour = colour_;
            out_.items.push_back(std::move(item));
        }
        Advance(length);
    }

    // Records the finished line when measuring, then resets the per-line state. A count of 3 moves
    // down three line heights but still stores one line and raises the line number by one, which
    // keeps the numbering the same in both passes.
    void LineBreak(int count) {
        if (draw_) {
            y_ = std::min(y_ + int64_t{count} * MeasuredHeight(), kMaxExtent);
        } else {
            const int height = std::max(lineHeight_, baseHeight_);
            out_.lineWidths.push_back(static_cast<int>(std::min(pen_ - left_, kMaxExtent)));
            out_.lineHeights.push_back(height);
            // Gives a line without a percent rule a zero share, and keeps the share that a rule
            // has already put there.
            percent_.resize(out_.lineWidths.size(), 0);
            y_ = std::min(y_ + int64_t{count} * height, kMaxExtent);
        }
        ++line_;
        pen_ = left_;
        lineHeight_ = 0;
        lineStarted_ = false;
    }

    void Tab(int count) {
        const int64_t stop = int64_t{4} * metrics_.AverageCharWidth();
        // Also guards the division below against a zero width from the metrics.
        if (stop <= 0) return;
        int64_t offset = pen_ - left_;
        for (int k = 0; k < count; ++k) {
            // The first step stays put when the pen is already on a stop. With stops every 24, one
            // tab from 30 goes to 48 and two go to 72, while from 0 one tab stays at 0 and two go
            // to 24.
            if (k == 0 && offset % stop == 0) continue;
            offset = (offset / stop + 1) * stop;
        }
        pen_ = std::min(left_ + offset, left_ + kMaxExtent);
    }

    // Styles are not stacked: a closing tag goes back to the default, not to what held before the
    // opening one. Two nested bold tags therefore end at the first closing tag.
    void Apply(const Tag &tag) {
        const std::string &name = tag.name;
        if (name == "b") {
            // Bold doubles the base weight up to 900, so 400 becomes 800 and 500 becomes 900.
            font_.weight = tag.closing ? baseWeight_ : std::min(baseWeight_ * 2, 900);
        } else if (name == "i") {
            font_.italic = !tag.closing;
        } else if (name == "u") {
            font_.underline = !tag.closing;
        } else if (name == "s") {
            font_.strikeOut = !tag.closing;
        } else if (name == "br") {
            if (!tag.closing) LineBreak(Repeat(tag));
        } else if (name == "t") {
            if (!tag.closing) Tab(Repeat(tag));
        } else if (name == "ct") {
            colour_ = (tag.hasValue && !tag.closing) ? (MarkupNumber(tag.value) & 0xFFFFFF) : palette_[17];
        } else if (name == "cti") {
            // A closing tag has no value as a rule and so picks entry 17, the default text colour.
            // An index outside the palette leaves the colour as it is.
            const uint32_t index = tag.hasValue ? MarkupNumber(tag.value) : 17;
            if (index < kTooltipPaletteSize) colour_ = palette_[index];
        } else if (name == "cb") {
            if (tag.closing) {
                // Only the filling is switched off; the background colour stays set but is marked
                // as not opaque.
                opaque_ = false;
            } else {
                background_ = tag.hasValue ? (MarkupNumber(tag.value) & 0xFFFFFF) : palette_[18];
                opaque_ = true;
            }
        } else if (name == "cbi") {
            if (tag.closing) {
                opaque_ = false;
            } else {
                const uint32_t index = tag.hasValue ? MarkupNumber(tag.value) : 18;
                if (index < kTooltipPaletteSize) {
                    background_ = palette_[index];
                    opaque_ = true;
                }
            }
        } else if (name == "al" || name == "al_l") {
            align_ = Align::Left;
        } else if (name == "al_c") {
            align_ = tag.closing ? Align::Left : Align::Centre;
        } else if (name == "al_r") {
            align_ = tag.closing ? Align::Left : Align::Right;
        } else if (name == "hr") {
            if (!tag.closing) Rule(tag);
        } else if ((name == "icon" || name == "bmp") && !tag.closing) {
            MarkupPicture picture;
            picture.kind = name == "icon" ? MarkupPicture::Kind::Icon : MarkupPicture::Kind::Bitmap;
            picture.id = tag.hasValue ? MarkupNumber(tag.value) : 0;
            if (const std::string *cx = tag.Attribute("cx")) {
                picture.cx = static_cast<int>(std::min<uint32_t>(MarkupNumber(*cx), kMarkupMaxPicture));
            }
            if (const std::string *cy = tag.Attribute("cy")) {
                picture.cy = static_cast<int>(std::min<uint32_t>(MarkupNumber(*cy), kMarkupMaxPicture));
            }
            if (const std::string *mask = tag.Attribute("mask");
                mask != nullptr && picture.kind == MarkupPicture::Kind::Bitmap) {
                picture.masked = true;
                // A mask attribute without a value means magenta; a given one is cut to its 24
                // colour bits.
                picture.maskColour = mask->empty() ? 0xFF00FF : (MarkupNumber(*mask) & 0xFFFFFF);
            }
            Picture(picture);
        }
        // img, ilst and unknown tags draw nothing.
    }

    enum class Align { Left, Centre, Right };

    const std::string &s_;
    const MarkupMetrics &metrics_;
    const TooltipPalette &palette_;
    const bool draw_;
    const MarkupLayout *measured_;
    MarkupLayout out_;
    // Holds one entry more than lineWidths between a percent rule and the end of its line.
    std::vector<int64_t> percent_;  // per line, in the measure pass
    int64_t left_ = 0, right_ = 0, y_ = 0, pen_ = 0;
    int baseHeight_ = 0, baseWeight_ = 400;
    int lineHeight_ = 0;
    size_t line_ = 0;
    bool lineStarted_ = false;
    MarkupFont font_;
    ColourRef colour_ = 0, background_ = 0;
    bool opaque_ = false;
    Align align_ = Align::Left;
};

}  // namespace

// Reads a leading number as C does, with 0x for hexadecimal and 0 for octal, and stops at the
// first character that is no digit of the base. So 0x1F is 31, 010 is 8, 08 is 0 and 50% is 50. An
// empty or non-numeric value gives 0.
uint32_t MarkupNumber(const std::string &value) {
    size_t i = 0;
    int base = 10;
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (!value.empty() && value[0] == '0') {
        base = 8;
    }
    uint64_t n = 0;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (digit >= base) break;
        // Saturates instead of wrapping. As n never exceeds 32 bits, multiplying it by 16 and
        // adding a digit always fits into 64.
        n = std::min<uint64_t>(n * base + digit, UINT32_MAX);
    }
    return static_cast<uint32_t>(n);
}

// Everything is measured from zero, so the result doesn't depend on where the tip will be. It
// holds no items, only the line sizes and the total.
MarkupLayout MeasureMarkup(const std::string &text, const MarkupMetrics &metrics,
                           const TooltipPalette &palette) {
    return Engine(text, metrics, palette, false, QRect(), nullptr).Run();
}

MarkupLayout LayoutMarkup(const std::string &text, const MarkupMetrics &metrics,
                          const TooltipPalette &palette, const QRect &area) {
    MarkupLayout measured = MeasureMarkup(text, metrics, palette);
    MarkupLayout drawn = Engine(text, metrics, palette, true, area, &measured).Run();
    // The draw pass fills in items only, so the sizes are taken over from the measure pass.
    drawn.lineWidths = measured.lineWidths;
    drawn.lineHeights = measured.lineHeights;
    drawn.size = measured.size;
    return drawn;
}

}  // namespace nw
