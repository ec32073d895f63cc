/*
 * Paints the pictures that depend on no skin's layout and writes them below the skin folder, with
 * the overlay icons below the run folder. DrawSharedPictures runs one drawer after another; each
 * paints into an image in memory and then writes it through Save, the GIF writer or, for the
 * fonts, plain streams. Each drawer returns whether its files were written, and the results are
 * combined so that a failure is reported without stopping the drawers after it. Folder arguments
 * are joined to file names without a separator, so they must end in a slash.
 */
#include "shared_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "gif_writer.h"
#include "theme.h"

namespace nwskin {
namespace {

// The format argument is null, so Qt takes the file type from the suffix. JPEGs are written at
// quality 92, and -1 asks for the format's default. The folder is created first because
// QImage::save does not create it.
bool Save(const QImage &image, const QString &path) {
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, nullptr, path.endsWith(".jpg") ? 92 : -1)) {
        std::fprintf(stderr, "skin generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The mark is three ellipses around one centre, painted from the outside in: an outline of radii
// 46 and 30, a filled disc of 14, then a disc of 6 in the backdrop's bottom colour. Changing the
// order would hide the inner discs.
bool DrawSplash(const QString &path) {
    const Theme &t = DefaultTheme();
    QImage image(480, 270, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 270);
    g.setColorAt(0, QColor(38, 44, 54));
    g.setColorAt(1, QColor(14, 16, 20));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(t.accent, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(240, 100), 46, 30);
    p.setBrush(t.accent);
    p.drawEllipse(QPointF(240, 100), 14, 14);
    p.setBrush(QColor(14, 16, 20));
    p.drawEllipse(QPointF(240, 100), 6, 6);
    QFont f("DejaVu Sans");
    f.setPixelSize(30);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(f);
    p.setPen(t.text);
    p.drawText(QRect(0, 150, 480, 40), Qt::AlignCenter, "NIGHTWARDEN");
    f.setPixelSize(13);
    f.setBold(false);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(f);
    p.setPen(t.dimText);
    p.drawText(QRect(0, 192, 480, 24), Qt::AlignCenter, "Video surveillance client");
    p.drawText(QRect(0, 236, 480, 20), Qt::AlignCenter, "Starting...");
    p.setPen(QPen(QColor(70, 76, 86), 1));
    // A one pixel outline covers one pixel more than the width and height given, so 479 x 269 puts
    // the right and bottom edges on the last pixels of the 480 x 270 image.
    p.drawRect(0, 0, 479, 269);
    p.end();
    return Save(image, path);
}

// Twelve frames of twelve dots on a circle of radius 14. The brightest dot moves on one place in
// each frame, so at 80 ms a frame a full turn takes 960 ms and the last frame leads into the
// first.
bool DrawConnecting(const std::string &path) {
    std::vector<QImage> frames;
    for (int i = 0; i < 12; ++i) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int d = 0; d < 12; ++d) {
            // Counts how many frames ago dot d was the brightest. Adding 12 keeps the remainder
            // from going negative: frame 2 and dot 11 give (2 - 11 + 12) % 12 = 3, so v is 255 -
            // 90 = 165. From age 8 on the floor of 40 applies, so old dots stay faintly visible.
            const int age = (i - d + 12) % 12;
            const int v = std::max(40, 255 - age * 30);
            // Steps of 30 degrees, clockwise from the top: x takes the sine and y the negative
            // cosine because y grows downwards. Dot 3 lands at (34, 20), to the right of the
            // centre.
            const double a = d * M_PI / 6;
            p.setBrush(QColor(v * 58 / 255, v * 160 / 255, v));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(20 + 14 * std::sin(a), 20 - 14 * std::cos(a)), 3, 3);
        }
        frames.push_back(image);
    }
    return WriteAnimatedGif(path, frames, 80);
}

// A strip of the normal, hover and pressed looks side by side.
bool DrawButtonStrip(const QString &path, const QString &caption) {
    QImage image(300, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    const Look looks[] = {Look::Normal, Look::Over, Look::Down};
    // Look i fills the 100 pixels from x = i * 100, so the pressed face covers 200 to 299.
    for (int i = 0; i < 3; ++i) DrawButtonFace(p, QRect(i * 100, 0, 100, 40), looks[i], caption);
    p.end();
    return Save(image, path);
}

// An anti-aliased coverage font: the glyphs side by side in one raw bitmap.
bool DrawBitmapFont(const QString &folder, const QString &name, int pixelSize) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    font.setBold(true);
    const QFontMetrics fm(font);
    QString chars;
    // Codes 33 to 126 and then the blank make 95 glyphs. This order is shared by the column table,
    // the bitmap and the character line of the text file, so all three must change together.
    for (int c = 33; c < 127; ++c) chars += QChar(c);
    chars += ' ';  // last: the line must not start with a blank
    std::vector<std::pair<int, int>> columns;
    int width = 0;
    for (QChar c : chars) {
        // One spare column after the advance keeps neighbouring glyphs apart, and no glyph gets
        // fewer than 3 columns. The stored pair holds the first and last column, both inclusive: a
        // first glyph 8 wide gives 0 and 7, and the next starts at 8.
        const int w = std::max(3, fm.horizontalAdvance(c) + 1);
        columns.push_back({width, width + w - 1});
        width += w;
    }
    const int height = fm.height();
    // One byte per pixel: white text on zero leaves each glyph's coverage, 0 to 255, directly in
    // the scan lines.
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int i = 0; i < chars.size(); ++i)
        p.drawText(QPoint(columns[i].first, fm.ascent()), QString(chars[i]));
    p.end();
    QDir().mkpath(folder);
    std::ofstream raw((folder + name + ".raw").toStdString(), std::ios::binary);
    // Written row by row because QImage pads its scan lines to a multiple of 4 bytes. The raw file
    // holds exactly width bytes per row.
    for (int y = 0; y < height; ++y) raw.write(reinterpret_cast<const char *>(image.constScanLine(y)), width);
    std::ofstream text((folder + name).toStdString(), std::ios::binary);
    // The text file names the raw file, then gives the size as width X height, the characters, and
    // one "first last," pair for each character in the same order.
    text << name.toStdString() << ".raw\n" << width << "X" << height << "\n" << chars.toStdString() << "\n";
    for (const auto &[first, last] : columns) text << first << " " << last << ",";
    text << "\n";
    return static_cast<bool>(raw) && static_cast<bool>(text);
}

// The video overlay icons: black is transparent.
bool DrawOverlayIcons(const QString &folder) {
    bool ok = true;
    auto canvas = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(Qt::black);
        return image;
    };
    {
        QImage image = canvas(32, 32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 30, 30));
        p.setPen(QColor(255, 120, 120));
        p.drawEllipse(QPointF(16, 16), 11, 11);
        p.end();
        ok &= Save(image, folder + "record_new.bmp");
    }
    struct Badge {
        const char *file;
        const char *text;
        QColor colour;
    } badges[] = {
        {"live_remote2.bmp", "LIVE", QColor(60, 200, 90)},
        {"disk_remote2.bmp", "SERVER PLAYBACK", QColor(60, 160, 250)},
        {"disk_local2.bmp", "LOCAL PLAYBACK", QColor(240, 170, 50)},
    };
    for (const Badge &b : badges) {
        QImage image = canvas(128, 32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f("DejaVu Sans");
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(b.colour);
        // Aligned to the lower right of a 124 x 28 box, so the caption keeps 4 pixels clear of the
        // right and bottom edges of the 128 x 32 canvas.
        p.drawText(QRect(0, 0, 124, 28), Qt::AlignRight | Qt::AlignBottom, b.text);
        p.end();
        ok &= Save(image, folder + b.file);
    }
    const char *symbols[][2] = {{"playSymbol.bmp", "<play>"},
                                {"pause.bmp", "<pause>"},
                                {"rewindSymbol.bmp", "<rewind>"},
                                {"fastSymbol.bmp", "<fast>"},
                                {"stop.bmp", "<stop>"}};
    // The first string is the file name, the second only selects the shape below.
    for (const auto &s : symbols) {
        QImage image = canvas(25, 25);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(235, 235, 235));
        p.setPen(Qt::NoPen);
        const QString name = s[1];
        QPolygonF tri;
        if (name == "<play>") {
            tri << QPointF(7, 5) << QPointF(20, 12.5) << QPointF(7, 20);
            p.drawPolygon(tri);
        } else if (name == "<pause>") {
            p.drawRect(QRectF(7, 5, 4, 15));
            p.drawRect(QRectF(14, 5, 4, 15));
        } else if (name == "<stop>") {
            p.drawRect(QRectF(6, 6, 13, 13));
        } else {
            // Rewind and fast share this branch. With dir = 1 the first triangle has its base at x
            // = 3 and its tip at 13; with dir = -1 the two change places, which turns both arrows
            // round on the same centres.
            const double dir = name == "<fast>" ? 1 : -1;
            for (double cx : {8.0, 16.0}) {
                QPolygonF t;
                t << QPointF(cx - dir * 5, 6) << QPointF(cx + dir * 5, 12.5) << QPointF(cx - dir * 5, 19);
                p.drawPolygon(t);
            }
        }
        p.end();
        ok &= Save(image, folder + s[0]);
    }
    // The POS glyphs at the columns the overlay reads them from.
    struct Row {
        // The columns vector holds a left and a right edge for each character, so it needs twice
        // as many entries as chars: 52 for 26 letters, 44 for the 22 digits and signs.
        // Neighbouring cells may touch or overlap, as u ends at 155 and v starts at 154.
        int top, bottom;
        const char *chars;
        std::vector<int> columns;
    } rows[] = {
        {0, 10, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {1,   8,   9,   16,  16,  23,  24,  30,  30,  37,  38,
                                               45,  46,  53,  53,  60,  61,  67,  68,  74,  74,  82,
                                               82,  89,  89,  97,  97,  104, 104, 111, 111, 118, 119,
                                               126, 126, 134, 134, 141, 141, 148, 148, 155, 155, 162,
                                               163, 170, 170, 178, 178, 184, 185, 192}},
        {12, 24, "abcdefghijklmnopqrstuvwxyz", {0,   7,   7,   15,  15,  22,  22,  30,  30,  37,  37,
                                                44,  44,  52,  52,  59,  59,  67,  67,  73,  73,  81,
                                                81,  88,  88,  96,  96,  103, 103, 110, 110, 118, 118,
                                                126, 126, 132, 133, 140, 140, 147, 147, 155, 154, 161,
                                                162, 169, 169, 176, 177, 184, 184, 191}},
        {25, 35, "1234567890!#$*()+-:;./", {2,   8,   8,   16,  16,  24,  24,  31,  31,  38,  39,
                                            46,  46,  52,  53,  60,  60,  68,  67,  75,  76,  81,
                                            90,  97,  97,  105, 104, 111, 112, 119, 118, 124, 134,
                                            141, 140, 148, 163, 170, 170, 177, 214, 220, 220, 230}},
    };
    QImage font = canvas(232, 36);
    QPainter p(&font);
    QFont f("DejaVu Sans");
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 120));
    for (const Row &row : rows) {
        for (int i = 0; row.chars[i] != 0; ++i) {
            // Character i uses entries 2i and 2i + 1. For B in the first row these are 9 and 16,
            // which gives a cell at (9, 0) that is 7 wide and 10 high.
            const QRect cell(row.columns[2 * i], row.top, row.columns[2 * i + 1] - row.columns[2 * i],
                             row.bottom - row.top);
            p.drawText(cell, Qt::AlignCenter, QString(QChar(row.chars[i])));
        }
    }
    p.end();
    ok &= Save(font, folder + "pos_font.bmp");
    return ok;
}

}  // namespace

// The splash comes first, and its Save also creates the skin folder before the GIF is written into
// it.
bool DrawSharedPictures(const std::string &skinRoot, const std::string &runRoot) {
    const QString skin = QString::fromStdString(skinRoot) + "/";
    bool ok = DrawSplash(skin + "splash24.bmp");
    ok &= DrawConnecting(skinRoot + "/connecting.gif");
    ok &= DrawButtonStrip(skin + "save.jpg", "Save AVI");
    ok &= DrawButtonStrip(skin + "cancel.jpg", "Cancel");
    ok &= DrawBitmapFont(skin + "font/", "smallFont", 11);
    ok &= DrawBitmapFont(skin + "font/", "mediumFont", 16);
    ok &= DrawOverlayIcons(QString::fromStdString(runRoot) + "/com/images/");
    return ok;
}

}  // namespace nwskin
