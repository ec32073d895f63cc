/*
 * Reads picture files whole into memory, decodes them to 32-bit images, and copies parts of them
 * to other images or painters. Both loaders read and decode under one optional lock, and write
 * their result only after decoding has succeeded. The two blit functions share one loop, the
 * simpler passing a zero origin.
 */
#include "skinning/picture.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "skinning/message_boxes.h"

namespace nw {

namespace {

std::atomic<PictureLoadLock *> loadLock{nullptr};

// Reads the pointer once, so a lock set meanwhile can't be released in place of the one taken.
class HeldLock {
public:
    HeldLock() : lock_(loadLock.load()) {
        // Goes on whether or not the lock was taken; releases only what it took.
        held_ = lock_ != nullptr && lock_->TryLockFor(std::chrono::milliseconds(5000));
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (held_) lock_->Unlock();
        // Lets the destructor run after an early Release without unlocking twice.
        held_ = false;
    }

private:
    PictureLoadLock *lock_;
    bool held_ = false;
};

bool ReadWholeFile(const std::string &path, std::string &bytes) {
    std::error_code ec;
    // Rules out directories, pipes and devices, whose reading could fail or never end.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

void SetPictureLoadLock(PictureLoadLock *lock) { loadLock.store(lock); }

bool LoadPictureFile(const std::string &path, QImage &picture, QSize *size) {
    HeldLock lock;
    std::string bytes;
    QImage decoded;
    bool opened = ReadWholeFile(path, bytes);
    if (opened) {
        decoded.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()));
    }
    if (decoded.isNull()) {
        // The box may block until it is closed, so the lock is given back first; otherwise other
        // loads would wait on it meanwhile.
        lock.Release();
        Messages().ShowMessage("ERROR LoadPictureFile  " + path, "ERROR");
        return false;
    }
    picture = decoded.convertToFormat(QImage::Format_RGB32);
    if (size != nullptr) *size = picture.size();
    return true;
}

bool LoadBitmapFile(const std::string &path, QImage &picture) {
    HeldLock lock;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    QImage decoded;
    if (!decoded.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()),
                              "BMP")) {
        return false;
    }
    picture = decoded.convertToFormat(QImage::Format_RGB32);
    return true;
}

void CutBitmap(QImage &dst, const QImage &src, int left, int top, int right, int bottom) {
    if (src.isNull()) return;
    // A look longer than the source (and than the part of it that lies
    // before the source) would only add black that no window shows; it keeps
    // its top-left part, never more than kMaxCutSide pixels a side.
    auto side = [](int64_t from, int64_t to, int64_t source) {
        // With from -10, to 500 and source 100, reach is 110, so the side is 110 and not 510. The
        // 64-bit sums can't overflow, and a reversed pair gives 0.
        int64_t reach = std::max(source, source - from);
        return std::clamp<int64_t>(to - from, 0, std::min<int64_t>(reach, kMaxCutSide));
    };
    int64_t w = side(left, right, src.width());
    int64_t h = side(top, bottom, src.height());
    if (w == 0 || h == 0) {
        // An empty or reversed rectangle leaves dst a null picture, not the one it held before.
        dst = QImage();
        return;
    }
    // QImage::copy fills the parts outside the source with zeros (black).
    dst = src.copy(QRect(left, top, static_cast<int>(w), static_cast<int>(h)));
}

void BlitRectListToDC(QPainter &painter, int xOffset, int yOffset, const QImage &picture,
                      const std::vector<QRect> &rects, QPoint origin, const QRect *single) {
    if (picture.isNull()) return;
    // With left 30, xOffset 10 and origin 5, column 20 of the picture is drawn at 25.
    auto blit = [&](const QRect &r) {
        painter.drawImage(QPoint(r.left() - origin.x(), r.top() - origin.y()), picture,
                          QRect(r.left() - xOffset, r.top() - yOffset, r.width(), r.height()));
    };
    if (rects.empty()) {
        if (single != nullptr) blit(*single);
        return;
    }
    for (const QRect &r : rects) blit(r);
}

void BlitRectList(QPainter &painter, int xOffset, int yOffset, const QImage &picture,
                  const std::vector<QRect> &rects, const QRect *single) {
    BlitRectListToDC(painter, xOffset, yOffset, picture, rects, QPoint(0, 0), single);
}

}  // namespace nw
