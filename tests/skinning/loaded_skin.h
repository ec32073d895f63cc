// A test of controls on the test skin: a scratch folder holding the skin and
// the dialog loaded from it, shown and active, with message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "skinning/recording_message_boxes.h"
#include "support/scratch_dir.h"
#include "test_skin.h"

namespace nwtest {

class LoadedSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        skinDir = scratch.path() / "skin/test";
        WriteTestSkin(skinDir);
    }
    RecordingDialog &Load() {
        dialog = std::make_unique<RecordingDialog>();
        dialog->SetSkinFile("skin/test/skin.ini");
        dialog->OnInitDialog();
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }
    // Replaces the first occurrence of from in a skin file.
    void Replace(const std::string &file, const std::string &from, const std::string &to) {
        std::ifstream in(skinDir / file);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(skinDir / file, std::ios::trunc) << text;
    }
    // The whole dialog as painted.
    QImage Shot() {
        QImage image(dialog->size(), QImage::Format_RGB32);
        image.fill(kUnpainted);
        dialog->render(&image);
        return image;
    }

    ScratchDir scratch;
    nw::RecordingMessageBoxes boxes;
    std::filesystem::path skinDir;
    std::unique_ptr<RecordingDialog> dialog;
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
