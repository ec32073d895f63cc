// Loading picture files and copying rectangles of pictures. Pictures are
// QImages, so display threads may load them too.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <chrono>
#include <string>
#include <vector>

class QPainter;

namespace nw {

// The lock a picture load holds while it works (the program's data mutex);
// none is held until the program sets one.
class PictureLoadLock {
public:
    virtual ~PictureLoadLock() = default;
    virtual bool TryLockFor(std::chrono::milliseconds timeout) = 0;
    virtual void Unlock() = 0;
};
void SetPictureLoadLock(PictureLoadLock *lock);

// Loads a BMP, JPEG or GIF (first frame) file into picture and returns true
// with its size. A file that cannot be opened shows "ERROR LoadPictureFile "
// followed by " " and the path (caption "ERROR"); a file that does not decode
// shows the same text. On failure picture and size stay unchanged.
bool LoadPictureFile(const std::string &path, QImage &picture, QSize *size = nullptr);

// Loads a controls-mask picture, which must be a BMP file. No message: a mask
// that does not load simply gives empty shapes.
bool LoadBitmapFile(const std::string &path, QImage &picture);

// dst becomes the rectangle (left, top)-(right, bottom) of src; parts outside
// src are black. Without a source picture nothing happens. A side longer than
// the source picture (and the part before it) or than kMaxCutSide is cut.
inline constexpr int kMaxCutSide = 8192;
void CutBitmap(QImage &dst, const QImage &src, int left, int top, int right, int bottom);

// Copies, for each rectangle of the list, the picture's area at
// (l - xOffset, t - yOffset) of the rectangle's size to (l, t); with an empty
// list and a single rectangle, that one. Without a picture nothing.
void BlitRectList(QPainter &painter, int xOffset, int yOffset, const QImage &picture,
                  const std::vector<QRect> &rects, const QRect *single = nullptr);

// As BlitRectList, each rectangle drawn moved by minus origin: window
// rectangles drawn into a control's own coordinates.
void BlitRectListToDC(QPainter &painter, int xOffset, int yOffset, const QImage &picture,
                      const std::vector<QRect> &rects, QPoint origin, const QRect *single = nullptr);

}  // namespace nw
