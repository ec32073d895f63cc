// A picture drawn with one colour transparent.
#pragma once

#include <QImage>
#include <string>

#include "skinning/colour_ref.h"

class QPainter;

namespace nw {

// mask becomes a picture-sized one-bit image: 1 where the picture has the key
// colour, 0 elsewhere; the key-coloured pixels of the picture turn black. A key
// of 0 means the colour of the picture's pixel at (x, y), so pure black cannot
// be given as a key.
void MakeMaskBitmap(QImage &picture, QImage &mask, ColourRef key, int x, int y);

class CMaskedBitmap {
public:
    bool Load(const std::string &path, ColourRef key);
    // Draws the area (sourceX, sourceY, w, h) at (x, y): the mask's area with
    // "and", then the picture's with "or", so key-coloured pixels show what
    // was there.
    void DrawTransparent(QPainter &painter, int x, int y, int w, int h, int sourceX, int sourceY) const;
    void Draw(QPainter &painter, int x, int y) const;

    const QImage &picture() const { return picture_; }
    const QImage &mask() const { return mask_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    QImage picture_;
    QImage mask_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace nw
