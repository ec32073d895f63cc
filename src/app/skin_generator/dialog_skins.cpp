#include "dialog_skins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "skin_pictures.h"
#include "theme.h"

namespace nwskin {
namespace {

struct DialogSkin {
    const char *ini;
    int width;
    int height;
};

const DialogSkin kDialogSkins[] = {
    {"skin/motion/skin.ini", 660, 560},
    {"skin/record/skin.ini", 560, 386},
};

bool Copy(const QString &from, const QString &to) {
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "skin generator: cannot copy %s to %s\n", qPrintable(from), qPrintable(to));
        return false;
    }
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return true;
}

// The motion editor's sensitivity bar, lit and unlit, on the key colour
// pure red (what is pure red is not drawn).
bool DrawSensitivityPictures(const QString &folder) {
    bool ok = true;
    for (int lit = 0; lit < 2; ++lit) {
        QImage image(120, 10, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
        QPainter p(&image);
        if (lit) {
            QLinearGradient g(0, 0, 120, 0);
            g.setColorAt(0, QColor(40, 200, 90));
            g.setColorAt(1, QColor(250, 190, 40));
            p.fillRect(QRect(1, 1, 118, 8), g);
        } else {
            p.fillRect(QRect(1, 1, 118, 8), QColor(70, 76, 86));
        }
        p.end();
        const QString path = folder + (lit ? "/sensitivityOn.bmp" : "/sensitivityOff.bmp");
        if (!image.save(path)) {
            std::fprintf(stderr, "skin generator: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool DrawDialogSkins(const std::string &sourceRoot, const std::string &runRoot) {
    const QString source = QString::fromStdString(sourceRoot);
    const QString run = QString::fromStdString(runRoot);
    bool ok = true;
    for (const DialogSkin &d : kDialogSkins) {
        const QString ini = QString::fromLatin1(d.ini);
        ok &= Copy(source + "/" + ini, run + "/" + ini);
        ok &= DrawSkinPictures((run + "/" + ini).toStdString(), d.width, d.height, false);
    }
    ok &= DrawSensitivityPictures(run + "/skin/motion");
    return ok;
}

}  // namespace nwskin
