// A test of controls on the test skin: a scratch folder holding the skin and
// the dialog loaded from it, shown and active, with message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "test_skin.h"

namespace nwtest {

class LoadedSkinTest : public SkinFixture {
protected:
    // The dialog loaded, shown and active (keys reach it).
    RecordingDialog &Load() {
        SkinFixture::Load();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }
    // Replaces the first occurrence of from in a skin file.
    void Replace(const std::string &file, const std::string &from, const std::string &to) {
        nwtest::Replace(skinDir / file, from, to);
    }
    // The whole dialog as painted.
    QImage Shot() {
        QImage image(dialog->size(), QImage::Format_RGB32);
        image.fill(kUnpainted);
        dialog->render(&image);
        return image;
    }
};

// Colour distance: the largest difference of the three channels.
inline int Distance(const QColor &a, const QColor &b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The pixel of area nearest to colour, and its distance.
inline int NearestDistance(const QImage &image, const QRect &area, const QColor &colour) {
    int best = 256;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::min(best, Distance(image.pixelColor(x, y), colour));
    }
    return best;
}

}  // namespace nwtest
