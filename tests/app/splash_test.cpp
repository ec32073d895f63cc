/*
 * Checks that a splash picture is shown once at a time and ends through a key press, a button
 * press, Hide or its own time. Events are handed straight to eventFilter, whose result tells
 * whether the event was swallowed. The tests create widgets, so a QApplication must exist before
 * they run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/splash_window.h"

namespace nw {
namespace {

// Falls back to the current directory when the variable is unset, giving ./run/skin/splash24.bmp.
std::string SplashPicture() {
    const char *binary = std::getenv("NW_BINARY_DIR");
    return (std::filesystem::path(binary != nullptr ? binary : ".") / "run" / "skin" / "splash24.bmp")
        .string();
}

// Processes events while waiting; a plain sleep would hold back Qt's timers, and a splash could
// not time out.
void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(Splash, AKeyOrButtonPressEndsItAndIsSwallowed) {
    ASSERT_TRUE(std::filesystem::exists(SplashPicture())) << "the default skin is not built";
    QWidget owner;
    SplashScreen splash;
    // A full minute, so that only the events below can end the splash.
    ASSERT_TRUE(splash.Show(60000, SplashPicture(), &owner));
    EXPECT_FALSE(splash.Show(60000, SplashPicture(), &owner));  // one at a time

    // Moves and releases pass; a press ends the splash and goes no further.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    EXPECT_FALSE(splash.eventFilter(&owner, &move));
    EXPECT_TRUE(splash.shown());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(splash.eventFilter(&owner, &release));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(splash.eventFilter(&owner, &press));
    EXPECT_FALSE(splash.shown());
    EXPECT_FALSE(splash.eventFilter(&owner, &press));  // without a splash nothing is swallowed

    ASSERT_TRUE(splash.Show(60000, SplashPicture(), &owner));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_TRUE(splash.eventFilter(&owner, &key));
    EXPECT_FALSE(splash.shown());

    splash.setEnabled(false);
    // Nothing is showing at this point, so the refusal comes from the disabled state alone.
    EXPECT_FALSE(splash.Show(1000, SplashPicture(), &owner));
}

TEST(Splash, ItsTimeEndsOnlyItsOwnShowing) {
    QWidget owner;
    SplashScreen splash;
    ASSERT_TRUE(splash.Show(150, SplashPicture(), &owner));
    splash.Hide();
    ASSERT_TRUE(splash.Show(60000, SplashPicture(), &owner));
    // The first showing's 150 ms run out within this wait. A leftover timer that hid whatever is
    // visible would end the second showing here.
    Pump(400);  // the first showing's time has passed
    EXPECT_TRUE(splash.shown());
    splash.Hide();
    ASSERT_TRUE(splash.Show(50, SplashPicture(), &owner));
    Pump(400);
    EXPECT_FALSE(splash.shown());
}

}  // namespace
}  // namespace nw
