// The video panes without a main window: their scales and the panes an
// enlarged pane covers, the press that stays with the pane, the wheel and
// the PTZ and magnify drags.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <array>
#include <memory>
#include <set>

#include "app/video_panel.h"
#include "connection/camera_display.h"
#include "connection/display_host.h"
#include "connection/socket_pair.h"
#include "platform/byte_io.h"

namespace nw {
namespace {

class Host : public PaneHost {
public:
    PaneLayouts layouts = BuildPanelLayouts({10, 20, 653, 503});
    QImage none;
    std::array<CVideoPanel *, kPaneCount> panes{};
    std::vector<int> clicked;
    std::vector<int> zooms;
    std::vector<double> rotations;
    int current = 0;
    DisplayContext context;

    const PaneLayouts &paneLayouts() const override { return layouts; }
    const QImage &idlePicture(bool) const override { return none; }
    bool refreshingControls() const override { return false; }
    void paneClicked(int index) override {
        clicked.push_back(index);
        current = index;
    }
    CVideoPanel *panel(int index) const override { return panes[index]; }
    int currentPane() const override { return current; }
    const DisplayContext *displayContext() const override { return &context; }
    void magnifyZoomChanged(int zoom) override { zooms.push_back(zoom); }
    void paneRotationChanged(int, double rotation) override { rotations.push_back(rotation); }
};

// The main window: counts the presses that reach it.
class Window : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class VideoPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(700, 560);
        for (int i = 0; i < kPaneCount; ++i) {
            host.panes[i] = new CVideoPanel(host, flags, i, &window);
            host.panes[i]->UpdatePlacement();
        }
        window.show();
    }

    std::set<int> Hidden() const {
        std::set<int> out;
        for (int i = 0; i < kPaneCount; ++i) {
            const bool flagged = flags.hidden[i].load() != 0;
            EXPECT_EQ(flagged, host.panes[i]->isHidden()) << i;
            if (flagged) out.insert(i);
        }
        return out;
    }

    // The pane shows a connected display of its own.
    CameraDisplay &Connect(int index) {
        auto d = std::make_unique<CameraDisplay>();
        d->displayId = index;
        d->paramMutex = std::make_unique<CTimedMutex>();
        d->commandMutex = std::make_shared<CTimedMutex>();
        d->socket = sockets.writer();
        d->boxSize = 100;
        host.panes[index]->attachDisplay(d.get());
        host.panes[index]->ShowConnecting(false);
        displays.push_back(std::move(d));
        return *displays.back();
    }

    // The PTZ packets sent so far: (code, amount).
    std::vector<std::pair<int, int>> Sent() {
        std::vector<std::pair<int, int>> out;
        uint8_t b[13];
        while (::recv(sockets.reader(), b, sizeof b, MSG_DONTWAIT) == 13) {
            EXPECT_EQ(b[0], 'Z');
            EXPECT_EQ(LoadI32(b + 5), 1);
            out.push_back({LoadI32(b + 1), LoadI32(b + 9)});
        }
        return out;
    }

    void Move(CVideoPanel *pane, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(pane->mapToGlobal(at)), Qt::NoButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(pane, &e);
    }

    void TearDown() override {
        for (CVideoPanel *p : host.panes) p->attachDisplay(nullptr);
        QApplication::processEvents();
    }

    Host host;
    PaneFlags flags;
    Window window;
    nwtest::SocketPair sockets;
    std::vector<std::unique_ptr<CameraDisplay>> displays;
};

TEST_F(VideoPanelTest, TheStatusTextShowsADialsProgressAndStartsAfreshWithTheNextConnection) {
    CVideoPanel &p = *host.panes[2];
    EXPECT_EQ(p.statusText(), "Connecting...");
    p.ShowConnecting(true);
    p.SetStatusText("Ringback in 3 seconds...");
    EXPECT_EQ(p.statusText(), "Ringback in 3 seconds...");
    p.clearConnectionFlags();
    p.ShowConnecting(true);
    EXPECT_EQ(p.statusText(), "Connecting...");
}

TEST_F(VideoPanelTest, EnlargedPanesCoverTheirGroupOrAllAndShowExactlyThoseAgain) {
    CVideoPanel *five = host.panes[5], *zero = host.panes[0];
    five->SetScale(1.0f);
    EXPECT_EQ(Hidden(), (std::set<int>{4, 6, 7}));
    EXPECT_EQ(five->geometry(), QRect(332, 20, 320, 240));
    five->SetScale(0.5f);
    EXPECT_EQ(Hidden(), (std::set<int>{}));
    EXPECT_EQ(five->geometry(), QRect(493, 20, 160, 120));

    five->SetScale(1.0f);
    zero->SetScale(2.0f);
    EXPECT_EQ(zero->geometry(), QRect(11, 21, 640, 480));
    std::set<int> all;
    for (int i = 1; i < kPaneCount; ++i) all.insert(i);
    EXPECT_EQ(Hidden(), all);
    EXPECT_EQ(zero->coveredPanes().size(), 12u);  // not the three pane 5 had hidden
    zero->SetScale(0.5f);                         // only what pane 0 hid comes back
    EXPECT_EQ(Hidden(), (std::set<int>{4, 6, 7}));
    EXPECT_EQ(five->coveredPanes(), (std::vector<int>{4, 6, 7}));
    EXPECT_EQ(five->scale(), 1.0f);
    // A neighbour enlarged over an enlarged pane, and back.
    host.panes[4]->SetScale(1.0f);
    EXPECT_EQ(Hidden(), (std::set<int>{5, 6, 7}));
    host.panes[4]->SetScale(0.5f);  // shrinks the other enlarged pane of its group too
    EXPECT_EQ(Hidden(), (std::set<int>{}));
    EXPECT_EQ(five->scale(), 0.5f);
}

TEST_F(VideoPanelTest, APressSelectsThePaneAndNeverReachesTheMainWindow) {
    const QPoint origin = window.pos();
    for (int i : {3, 9}) {
        CVideoPanel *pane = host.panes[i];
        QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        Move(pane, QPoint(60, 50), Qt::LeftButton);
        QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
        QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    }
    EXPECT_EQ(window.presses, 0);
    EXPECT_EQ(window.pos(), origin);
    EXPECT_EQ(host.clicked, (std::vector<int>{3, 3, 9, 9}));  // not selected: each press selects
    host.panes[9]->setSelected(true);
    QTest::mouseClick(host.panes[9], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(host.clicked.size(), 4u);  // a selected pane is not selected again
}

TEST_F(VideoPanelTest, DragsSteerAPtzCameraByPercentOfThePane) {
    CVideoPanel *pane = host.panes[2];  // 160 x 120
    CameraDisplay &d = Connect(2);
    d.paramBlock[0] = 1;  // camera 0 has PTZ
    d.accessFlags = 0x2;  // and the user may steer it
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    Move(pane, QPoint(41, 40), Qt::LeftButton);  // under one per cent: nothing, the anchor stays
    Move(pane, QPoint(56, 40), Qt::LeftButton);  // 16 px right of the anchor: 10 %
    Move(pane, QPoint(48, 40), Qt::LeftButton);  // 8 px left: 5 %
    Move(pane, QPoint(48, 52), Qt::LeftButton);  // 12 px down: 10 %
    Move(pane, QPoint(48, 46), Qt::LeftButton);  // 6 px up: 5 %
    EXPECT_EQ(Sent(), (std::vector<std::pair<int, int>>{{8, 200000}, {9, 100000}, {7, 200000}, {6, 100000}}));
    // Without the right, or playing a recording, the drag moves the magnify view.
    d.accessFlags = 0;
    d.boxPan = 90;
    d.boxTilt = 90;
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(48, 46));
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    Move(pane, QPoint(72, 40), Qt::LeftButton);
    EXPECT_TRUE(Sent().empty());
    // f = (228 - 100) x 0.005 x 180 = 115.2; 32 px at scale 0.5 of 640.
    EXPECT_NEAR(d.boxPan, 90 - 32 / 320.0 * 115.2, 1e-9);
    EXPECT_NEAR(d.boxTilt, 90, 1e-9);
}

TEST_F(VideoPanelTest, TheWheelZoomsRotatesOrSteers) {
    CVideoPanel *pane = host.panes[7];
    CameraDisplay &d = Connect(7);
    EXPECT_EQ(pane->HandleWheel(Qt::NoModifier, Qt::NoButton, 120), 1);
    EXPECT_NEAR(d.boxSize, 103.6, 1e-9);
    EXPECT_EQ(host.current, 7);  // the pane's display became the current one
    EXPECT_EQ(host.zooms, std::vector<int>{103});
    d.boxSize = 199;
    pane->HandleWheel(Qt::NoModifier, Qt::NoButton, 120);
    EXPECT_EQ(d.boxSize, 200);
    d.boxSize = 29;
    pane->HandleWheel(Qt::NoModifier, Qt::NoButton, -240);
    EXPECT_EQ(d.boxSize, 28);

    auto entry = std::make_shared<CServerEntry>();
    entry->fisheyeFlag = 1;
    entry->rotation = 178;
    pane->restoreServer(entry);
    pane->HandleWheel(Qt::ControlModifier, Qt::NoButton, 120);
    EXPECT_EQ(entry->rotation, -175);  // 178 + 7.2 = 185, turned into -175
    EXPECT_EQ(host.rotations, std::vector<double>{-175});

    d.paramBlock[0] = 1;
    d.accessFlags = 0x2;
    pane->HandleWheel(Qt::NoModifier, Qt::NoButton, -120);
    pane->HandleWheel(Qt::NoModifier, Qt::NoButton, 120);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int, int>>{{4, 200000}, {5, 200000}}));

    // A pane that is not connected takes the turn and does nothing; a hidden
    // one hands it to the current pane.
    EXPECT_EQ(host.panes[1]->HandleWheel(Qt::NoModifier, Qt::NoButton, 120), 1);
    host.current = 1;
    host.panes[0]->SetScale(1.0f);
    EXPECT_EQ(host.panes[1]->HandleWheel(Qt::NoModifier, Qt::NoButton, 120), 0);
}

}  // namespace
}  // namespace nw
