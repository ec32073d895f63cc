#include "dialog_skins.h"

#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "gif_writer.h"
#include "skin_pictures.h"
#include "theme.h"

namespace nwskin {

namespace {

// The POS window's "searching" bar: a light band running along a dark field.
bool DrawSearchBar(const std::string &path) {
    const Theme &t = DefaultTheme();
    std::vector<QImage> frames;
    for (int i = 0; i < 16; ++i) {
        QImage image(228, 14, QImage::Format_RGB32);
        image.fill(t.field);
        QPainter p(&image);
        const double centre = -40 + i * (308.0 / 15);
        QLinearGradient g(centre - 40, 0, centre + 40, 0);
        g.setColorAt(0, t.field);
        g.setColorAt(0.5, t.accent);
        g.setColorAt(1, t.field);
        p.fillRect(QRect(1, 3, 226, 8), g);
        p.setPen(t.panelEdge);
        p.drawRect(0, 0, 227, 13);
        frames.push_back(image);
    }
    return WriteAnimatedGif(path, frames, 60);
}

}  // namespace

const std::vector<DialogSkin> &DialogSkins() {
    static const std::vector<DialogSkin> skins = {
        {"skin/pos/skin.ini", 640, 500, "POS MANAGER"},
        {"skin/exception/skin.ini", 484, 398, "POS EXCEPTION RULES"},
    };
    return skins;
}

bool DrawDialogSkin(const std::string &runFolder, const DialogSkin &skin) {
    bool ok = DrawDialogSkinPictures(runFolder + "/" + skin.ini, skin.width, skin.height, skin.title);
    if (skin.ini == "skin/pos/skin.ini") ok &= DrawSearchBar(runFolder + "/skin/pos/searchBar.gif");
    return ok;
}

}  // namespace nwskin
