#include "dialogs/quality_sample.h"

#include <QImage>
#include <QImageReader>

#include "dialogs/quality_preview.h"
#include "skinning/message_boxes.h"

namespace nw {

QualitySample LoadQualitySample(const std::string &path) {
    QualitySample s;
    QImageReader reader(QString::fromStdString(path), "BMP");
    // A file that claims a huge picture is refused before it is decoded.
    if (reader.canRead() && reader.size().isValid() && reader.size() != QSize(kSampleWidth, kSampleHeight)) {
        s.problem = DialogMessage{"sample.bmp must be 640X480", ApplicationTitle()};
        return s;
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        s.problem = DialogMessage{"sample.bmp not found", ApplicationTitle()};
        return s;
    }
    if (picture.size() != QSize(kSampleWidth, kSampleHeight)) {
        s.problem = DialogMessage{"sample.bmp must be 640X480", ApplicationTitle()};
        return s;
    }
    // Any depth becomes 24-bit colour; the reader has put the rows top first.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    s.bgr.resize(kSampleBytes);
    uint8_t *to = s.bgr.data();
    for (int y = 0; y < kSampleHeight; ++y) {
        const uchar *from = rgb.constScanLine(y);
        for (int x = 0; x < kSampleWidth; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return s;
}

}  // namespace nw
