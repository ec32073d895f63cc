// A start folder holding the default skin the build drew, and a main window
// started in it with fake display modes, servers and sound.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/recording_sender.h"
#include "app/viewer_dlg.h"
#include "app_test_support.h"
#include "audio/fake_sound_backend.h"
#include "connection/server_list.h"
#include "skinning/recording_message_boxes.h"
#include "support/scratch_dir.h"

namespace nw {

class NoModes : public DisplayModeDriver {
public:
    bool enumerate(int, DisplayMode &) override { return false; }
    DisplayMode current() override { return {}; }
    bool test(const DisplayMode &) override { return false; }
    bool set(const DisplayMode &) override { return false; }
};

// servers.dat with the servers "gate" and "yard".
inline void WriteTwoServers() {
    std::vector<ServerEntryPtr> entries;
    for (const char *name : {"gate", "yard"}) {
        auto e = std::make_shared<CServerEntry>();
        e->name = name;
        e->address = "127.0.0.1";
        entries.push_back(e);
    }
    const auto bytes = SerializeServerFile(entries, [] { return 0; });
    nwtest::WriteFileBytes("servers.dat", std::string(bytes.begin(), bytes.end()));
}

// A start folder holding the default skin the build drew.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path run = nwtest::RunFolder();
        ASSERT_TRUE(std::filesystem::exists(run / "skin" / "main1024" / "main.jpg"))
            << "the default skin is not built";
        std::filesystem::create_directory_symlink(run / "skin", dir_.path() / "skin");
        std::filesystem::copy_file(run / "skinOptions.txt", dir_.path() / "skinOptions.txt");
        folders_.startFolder = dir_.path().string();
        WriteTwoServers();
    }

    std::unique_ptr<CViewerDlg> Start(ScreenInfo screen) {
        MainWindowServices services;
        services.displayModes = &modes_;
        services.screen = screen;
        services.suspendScreenSaver = false;
        services.soundBackend = &sound_;
        auto window = std::make_unique<CViewerDlg>(folders_, closing_, services);
        window->splash().setEnabled(false);
        return window;
    }

    nwtest::ScratchDir dir_;
    AppFolders folders_;
    std::atomic<bool> closing_{false};
    NoModes modes_;
    FakeSoundBackend sound_;
    RecordingMessageBoxes boxes_;
};

// The window on the 1024x768 skin, its commands recorded, with pane 0 on the
// server "gate"; Connect() shows a plain display record in pane 0.
class ConnectedPaneTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window_ = Start({1024, 768, 24});
        ASSERT_TRUE(window_->OnInitDialog());
        window_->SetCommandSender(&send_);
        display_.serverVersion = 4008000;
        display_.numCams = 4;
        window_->pane(0)->SetServer(window_->serverList().FindServer("gate"));
    }
    void TearDown() override {
        if (window_ != nullptr) {
            window_->pane(0)->attachDisplay(nullptr);
            window_->close();
        }
    }
    void Connect() {
        window_->pane(0)->attachDisplay(&display_);
        window_->pane(0)->ShowConnecting(false);
        window_->UpdateControls(0);
    }

    std::unique_ptr<CViewerDlg> window_;
    RecordingSender send_;
    CameraDisplay display_;
};

}  // namespace nw
