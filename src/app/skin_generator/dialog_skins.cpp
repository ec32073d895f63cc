/*
 * Fills the run folder with the dialogs' skins. Each skin's description is copied first, and its
 * pictures are then drawn from the copy; three dialogs get extra pictures afterwards. A failed
 * step is remembered in the result, but the remaining ones still run.
 */
#include "dialog_skins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

#include "gif_writer.h"
#include "skin_pictures.h"
#include "theme.h"

namespace nwskin {

bool CopySkinFile(const QString &from, const QString &to) {
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy does not overwrite, so an existing target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "skin generator: cannot copy %s to %s\n", qPrintable(from), qPrintable(to));
        return false;
    }
    // The copy takes over the source's permissions; a read-only source would otherwise leave a
    // read-only file in the run folder.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return true;
}

namespace {

// The motion editor's sensitivity bar, lit and unlit, on the key colour
// pure red (what is pure red is not drawn).
bool DrawSensitivityPictures(const QString &folder) {
    bool ok = true;
    for (int lit = 0; lit < 2; ++lit) {
        QImage image(120, 10, QImage::Format_RGB32);
        // The bar drawn below is inset by one pixel, so a red rim remains that will not be shown.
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
        // The painter has to finish before the image is saved.
        p.end();
        const QString path = folder + (lit ? "/sensitivityOn.bmp" : "/sensitivityOff.bmp");
        if (!image.save(path, "BMP")) {
            std::fprintf(stderr, "skin generator: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool DrawSearchBar(const std::string &path) {
    const Theme &t = DefaultTheme();
    std::vector<QImage> frames;
    for (int i = 0; i < 16; ++i) {
        QImage image(228, 14, QImage::Format_RGB32);
        image.fill(t.field);
        QPainter p(&image);
        // The centre moves from -40 to 268 in 15 steps of about 20.5 pixels. The band reaches 40
        // pixels to each side, so it is just outside the 228-pixel field in the first and last
        // frames, and the loop restarts without a visible jump.
        const double centre = -40 + i * (308.0 / 15);
        QLinearGradient g(centre - 40, 0, centre + 40, 0);
        g.setColorAt(0, t.field);
        g.setColorAt(0.5, t.accent);
        g.setColorAt(1, t.field);
        p.fillRect(QRect(1, 3, 226, 8), g);
        p.setPen(t.panelEdge);
        // A one-pixel outline covers one pixel more than the size given, so 227 by 13 reaches the
        // edges of the 228 by 14 picture.
        p.drawRect(0, 0, 227, 13);
        frames.push_back(image);
    }
    // Sixteen frames of 60 ms make one run of the band last 0.96 seconds.
    return WriteAnimatedGif(path, frames, 60);
}

bool DrawQualitySample(const std::string &path) {
    // This format has three bytes a pixel, which is what makes the saved BMP a 24-bit one.
    QImage card(640, 480, QImage::Format_RGB888);
    QPainter p(&card);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(1, QColor(190, 210, 230));
    p.fillRect(QRect(0, 0, 640, 300), sky);
    p.fillRect(QRect(0, 300, 640, 180), QColor(70, 110, 60));
    // A building with windows, a road and fine stripes show what coarser
    // pictures and lower qualities lose.
    p.fillRect(QRect(80, 140, 220, 200), QColor(150, 140, 130));
    // The last window ends at x 289 and y 319, inside the building's 300 and 340; a larger pitch
    // would need a larger wall.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
            p.fillRect(QRect(95 + col * 42, 155 + row * 36, 26, 20), QColor(40, 50, 70));
    p.fillRect(QRect(0, 380, 640, 50), QColor(60, 60, 64));
    for (int x = 0; x < 640; x += 60) p.fillRect(QRect(x, 402, 30, 6), QColor(230, 230, 230));
    // Dark lines two pixels wide with two-pixel gaps, fine enough to blur when the picture is
    // scaled down.
    for (int x = 360; x < 600; x += 4) p.fillRect(QRect(x, 160, 2, 120), QColor(20, 20, 20));
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // Seven bars of 34 pixels span 360 to 598, about the width of the stripes above them.
    for (int i = 0; i < 7; ++i) p.fillRect(QRect(360 + i * 34, 290, 34, 60), bars[i]);
    p.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    // Drawing text needs a running QGuiApplication, unlike the plain fills above.
    p.drawText(QRect(0, 20, 640, 50), Qt::AlignCenter, "NIGHTWARDEN");
    p.end();
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    if (!card.save(QString::fromStdString(path), "BMP")) {
        std::fprintf(stderr, "skin generator: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool DrawDialogSkins(const std::string &sourceRoot, const std::string &runRoot,
                     const std::set<std::string> &mainFolders) {
    const QString source = QString::fromStdString(sourceRoot);
    const QString run = QString::fromStdString(runRoot);
    bool ok = true;
    const QStringList folders =
        QDir(source + "/skin").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : folders) {
        const QString folder = "skin/" + name;
        // The names in the set carry the "skin/" prefix, so the comparison uses folder and not
        // name.
        if (mainFolders.count(folder.toStdString()) != 0) continue;
        // A folder without a skin.ini is no dialog skin and is passed over without an error.
        if (!QFileInfo::exists(source + "/" + folder + "/skin.ini")) continue;
        // The &= operator evaluates its right side even when ok is already false, so one bad file
        // does not keep the others from being copied.
        ok &= CopySkinFile(source + "/" + folder + "/skin.ini", run + "/" + folder + "/skin.ini");
        if (QFileInfo::exists(source + "/" + folder + "/skin.ena"))
            ok &= CopySkinFile(source + "/" + folder + "/skin.ena", run + "/" + folder + "/skin.ena");
        // Has to follow the copy of skin.ini, as it is given the path in the run folder.
        ok &= DrawDialogSkinPictures((run + "/" + folder + "/skin.ini").toStdString());
    }
    // The sensitivity pictures and the search bar are written without making their folder; the
    // copying above has to have made it.
    if (QFileInfo::exists(source + "/skin/motion/skin.ini"))
        ok &= DrawSensitivityPictures(run + "/skin/motion");
    if (QFileInfo::exists(source + "/skin/resolution/skin.ini"))
        ok &= DrawQualitySample((run + "/skin/resolution/sample.bmp").toStdString());
    if (QFileInfo::exists(source + "/skin/pos/skin.ini"))
        ok &= DrawSearchBar((run + "/skin/pos/searchBar.gif").toStdString());
    return ok;
}

}  // namespace nwskin
