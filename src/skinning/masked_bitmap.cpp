/*
 * Splits a picture into a one-bit mask and a copy with the key colour blackened. Load fills both
 * images, and drawing paints nothing while either is null. DrawTransparent works on a copy of the
 * wanted part, where it clears the alpha of masked pixels, so the stored images stay unchanged.
 */
#include "skinning/masked_bitmap.h"

#include <QPainter>

#include "skinning/picture.h"

namespace nw {

void MakeMaskBitmap(QImage &picture, QImage &mask, ColourRef key, int x, int y) {
    if (picture.isNull()) return;
    // Four bytes per pixel, so the rows below can be walked as QRgb.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    QRgb keyPixel;
    if (key == 0) {
        keyPixel = picture.valid(x, y) ? picture.pixel(x, y) : qRgb(0, 0, 0);
    } else {
        keyPixel = qRgb(RedOf(key), GreenOf(key), BlueOf(key));
    }
    // The top byte holds no colour and is left out of the comparison.
    keyPixel &= 0xFFFFFF;
    mask = QImage(picture.size(), QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int row = 0; row < picture.height(); ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
        for (int col = 0; col < picture.width(); ++col) {
            bool isKey = (line[col] & 0xFFFFFF) == keyPixel;
            mask.setPixel(col, row, isKey ? 1 : 0);
            if (isKey) line[col] = qRgb(0, 0, 0);
        }
    }
}

bool CMaskedBitmap::Load(const std::string &path, ColourRef key) {
    QSize size;
    // A failed load keeps the earlier picture, mask and size.
    if (!LoadPictureFile(path, picture_, &size)) return false;
    width_ = size.width();
    height_ = size.height();
    // The position passed here makes a key of 0 mean the colour of the top-left pixel.
    MakeMaskBitmap(picture_, mask_, key, 0, 0);
    return true;
}

void CMaskedBitmap::DrawTransparent(QPainter &painter, int x, int y, int w, int h, int sourceX,
                                    int sourceY) const {
    if (picture_.isNull() || mask_.isNull()) return;
    // "and" with the mask then "or" with the blackened picture is the same as
    // drawing the picture with the mask's ones transparent.
    QImage part = picture_.copy(sourceX, sourceY, w, h).convertToFormat(QImage::Format_ARGB32);
    QImage maskPart = mask_.copy(sourceX, sourceY, w, h);
    for (int row = 0; row < part.height(); ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col) {
            // Alpha 0 makes drawImage leave the target's pixel as it was.
            if (maskPart.pixelIndex(col, row) == 1) line[col] = 0;
        }
    }
    painter.drawImage(QPoint(x, y), part);
}

void CMaskedBitmap::Draw(QPainter &painter, int x, int y) const {
    DrawTransparent(painter, x, y, width_, height_, 0, 0);
}

}  // namespace nw
