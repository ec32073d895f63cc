// The settings and administration windows open from the main window's
// buttons and keys for the current pane's display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMoveEvent>

#include "app/main_window_dialogs.h"
#include "app/main_window_fixture.h"
#include "app/recording_sender.h"
#include "connection/user_records.h"
#include "dialogs/about_box.h"
#include "dialogs/admin_dialog.h"
#include "dialogs/alarm_dialog.h"
#include "dialogs/ptz_dialog.h"
#include "dialogs/quality_dialog.h"
#include "skinning/skin_button.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_progress.h"

namespace nw {
namespace {

using MainWindowDialogsTest = ConnectedPaneTest;

TEST_F(MainWindowDialogsTest, F1ShowsTheAboutBoxMadeOnce) {
    // The box is not made at the start but by the first key that asks for it.
    EXPECT_EQ(window_->dialogs().about(), nullptr);
    EXPECT_TRUE(window_->PreTranslateKey(Qt::Key_F1));
    CAboutDlg *about = window_->dialogs().about();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->versionShown(), AboutVersionText(window_->clientVersion()));
    // Hidden first, so that being visible again proves F2 showed it; the equal pointer proves that
    // no second box was made.
    about->hide();
    EXPECT_TRUE(window_->PreTranslateKey(Qt::Key_F2));
    EXPECT_EQ(window_->dialogs().about(), about);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(MainWindowDialogsTest, EditUsersOpensTheAdministrationWindowForTheCurrentDisplay) {
    window_->OnButtonClicked("BUTTON_EDIT_USERS");  // nothing connected: nothing opens
    // The click creates the window even with nothing connected, but leaves it hidden.
    ASSERT_NE(window_->dialogs().admin(), nullptr);
    EXPECT_FALSE(window_->dialogs().admin()->isVisible());
    display_.users.resize(2);
    FillUserRecord(display_.users[0], "admin", "a", 1, "", 0);
    FillUserRecord(display_.users[1], "guest", "g", 0, "", 0);
    // The count is a field of its own and has to agree with the size of users.
    display_.userCount = 2;
    Connect();
    window_->OnButtonClicked("BUTTON_EDIT_USERS");
    CAdminDlg *admin = window_->dialogs().admin();
    EXPECT_TRUE(admin->isVisible());
    EXPECT_EQ(admin->model().displayId(), 0);
    // The list is filled from the display's user records when the window opens, one line for each
    // of the two.
    EXPECT_EQ(admin->FindListBox("LIST_USER")->GetCount(), 2);
    // The pane's session ends: the window lets go of the display.
    window_->paneSessionEnded(0);
    EXPECT_FALSE(admin->isVisible());
}

TEST_F(MainWindowDialogsTest, PtzAndAlarmButtonsOpenTheirWindowsForTheCurrentPane) {
    display_.alarmCount = 2;
    // States count from 0 and buttons from 1, so alarmStates[1] is shown by BUTTON_ALARM2.
    display_.alarmStates[1] = 1;
    Connect();
    window_->OnButtonClicked("BUTTON_PTZ");
    ASSERT_NE(window_->dialogs().ptz(), nullptr);
    EXPECT_TRUE(window_->dialogs().ptz()->isVisible());
    EXPECT_EQ(window_->dialogs().ptz()->pane(), 0);

    // The click below means something only on an enabled button, so the test stops here if the
    // refresh left it disabled.
    ASSERT_TRUE(window_->boundButton("BUTTON_ALARM_OUTPUTS")->isEnabled());
    window_->OnButtonClicked("BUTTON_ALARM_OUTPUTS");
    CAlarmDlg *alarms = window_->dialogs().alarms();
    ASSERT_NE(alarms, nullptr);
    EXPECT_TRUE(alarms->isVisible());
    EXPECT_TRUE(alarms->FindButton("BUTTON_ALARM2")->IsChecked());
    const CSkinDialogButton *button = window_->boundButton("BUTTON_ALARM_OUTPUTS");
    const QPoint buttonAt = button->mapToGlobal(QPoint(0, 0));
    // The alarm window sits directly left of its button: its x is the button's global x minus its
    // own width.
    EXPECT_EQ(alarms->x(), buttonAt.x() - alarms->width());
    // An idle pane disables the button: the window hides, and comes back with the pane.
    window_->SelectDisplay(5);
    EXPECT_FALSE(alarms->isVisible());
    window_->SelectDisplay(0);
    EXPECT_TRUE(alarms->isVisible());
    // The window follows the main window.
    QMoveEvent moved(window_->pos() + QPoint(40, 0), window_->pos());
    window_->move(window_->pos() + QPoint(40, 0));
    QApplication::sendEvent(window_.get(), &moved);  // as the window system reports it
    // The button's global position is read again, since it moved with the main window and the
    // earlier buttonAt no longer applies.
    EXPECT_EQ(alarms->x(),
              window_->boundButton("BUTTON_ALARM_OUTPUTS")->mapToGlobal(QPoint(0, 0)).x() - alarms->width());
}

TEST_F(MainWindowDialogsTest, ThePictureButtonOpensThePictureFormatWindow) {
    window_->OnButtonClicked("BUTTON_RESOLUTION_MANAGER");
    ASSERT_NE(window_->dialogs().quality(), nullptr);
    EXPECT_FALSE(window_->dialogs().quality()->isVisible());  // nothing connected
    // The two divisors differ, so the command checked at the end would reveal them being swapped.
    display_.hDivisor = 1;
    display_.vDivisor = 2;
    display_.jpegQual = 35;
    Connect();
    window_->OnButtonClicked("BUTTON_RESOLUTION_MANAGER");
    CImageResolutionDlg *quality = window_->dialogs().quality();
    ASSERT_NE(quality, nullptr);
    EXPECT_TRUE(quality->isVisible());
    EXPECT_EQ(quality->FindProgress("PROGRESS_QUAL")->value(), 35);
    // OK with nothing changed sends the display's own values back: divisors 1 and 2 and quality
    // 35.
    quality->OnButtonClicked("BUTTON_OK");
    // back() needs at least one sent command, which the OK click has just supplied.
    EXPECT_EQ(send_.sent.back(), "quality 1 2 35");
}

}  // namespace
}  // namespace nw
