#include "test_skin.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QPainter>

namespace nwtest {

void WritePicture(const std::filesystem::path &path, int w, int h, const QColor &colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path.string()), "BMP");
}

void WriteTestSkin(const std::filesystem::path &dir) {
    std::filesystem::create_directories(dir);
    // The skin's texts lie in the source tree beside this file. The test
    // environment names the source tree: a compiler cache may have made
    // __FILE__ relative to a build folder the test no longer runs in.
    const char *source = std::getenv("NW_SOURCE_DIR");
    std::filesystem::path from = source ? std::filesystem::path(source) / "tests/skinning/skin"
                                        : std::filesystem::path(__FILE__).parent_path() / "skin";
    for (const char *name : {"skin.ini", "skin.ena"}) {
        std::filesystem::copy_file(from / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    WritePicture(dir / "main.bmp", kSkinWidth, kSkinHeight, kMainGrey);
    WritePicture(dir / "over.bmp", kSkinWidth, kSkinHeight, kOverGreen);
    WritePicture(dir / "down.bmp", kSkinWidth, kSkinHeight, kDownRed);
    WritePicture(dir / "disabled.bmp", kSkinWidth, kSkinHeight, kDisabledDark);
    WritePicture(dir / "second.bmp", kSkinWidth, kSkinHeight, kSecondBlue);
    // The window keeps every pixel but a white 10 x 10 top-left corner.
    QImage mask(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(0, 0, 10, 10, Qt::white);
    mask.save(QString::fromStdString((dir / "mask.bmp").string()), "BMP");
    // BUTTON_MASKED (50, 50, 30, 20) is shaped by its left half.
    QImage cmask(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    cmask.fill(Qt::black);
    QPainter(&cmask).fillRect(50, 50, 15, 20, QColor(0, 0, 255));
    cmask.save(QString::fromStdString((dir / "cmask.bmp").string()), "BMP");
    WritePicture(dir / "pa_main.bmp", 100, 60, kPanelMain);
    WritePicture(dir / "pa_down.bmp", 100, 60, kPanelDown);
    WritePicture(dir / "pa_over.bmp", 100, 60, kPanelOver);
    WritePicture(dir / "pa_dis.bmp", 100, 60, QColor(90, 90, 90));
    WritePicture(dir / "pa_2nd.bmp", 100, 60, QColor(250, 120, 0));
    // LIST_SERVER's overlay (60 x 20): a drop button at the right.
    QImage overlay(60, 20, QImage::Format_RGB32);
    overlay.fill(kOverlayKey);
    QPainter(&overlay).fillRect(48, 0, 12, 20, kOverlayOrange);
    overlay.save(QString::fromStdString((dir / "overlay.bmp").string()), "BMP");
    // Thumbs of 10 x 20; the two left columns are the key colour.
    for (auto [name, colour] :
         {std::pair{"thumb.bmp", kThumbWhite}, std::pair{"thumb_p.bmp", kPressedThumb}}) {
        QImage thumb(10, 20, QImage::Format_RGB32);
        thumb.fill(colour);
        QPainter(&thumb).fillRect(0, 0, 2, 20, QColor(250, 0, 0));
        thumb.save(QString::fromStdString((dir / name).string()), "BMP");
    }
    // The shuttle knob's five frames and its disabled look.
    std::filesystem::create_directories(dir / "knob");
    for (int frame = 1; frame <= kKnobFrames; ++frame) {
        WritePicture(dir / "knob" / ("knob" + std::to_string(frame) + ".bmp"), 20, 20,
                     KnobFrameColour(frame));
    }
    WritePicture(dir / "knob/knob_disabled.bmp", 20, 20, kKnobDisabled);
}

void Replace(const std::filesystem::path &p, const std::string &from, const std::string &to) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    in.close();
    std::ofstream(p, std::ios::trunc) << text;
}

void Mouse(QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QPointF local(pos);
    QPointF global(w.mapToGlobal(pos));
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void Leave(QWidget &w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&w, &event);
}

QColor PixelAt(QWidget &window, QPoint p) {
    // Rendered over cyan: what a window or control leaves unpainted stays cyan.
    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(kUnpainted);
    window.render(&image);
    return image.pixelColor(p);
}

}  // namespace nwtest
