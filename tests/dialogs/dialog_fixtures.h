// What the settings-window tests share: a display whose socket leads to the
// fake DVR (which records every byte it gets), a main window standing in for
// the dialogs' host, prompts answered by the test, and a scratch start folder
// holding the build's default skin.
#pragma once

#include <arpa/inet.h>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "connection/socket_helpers.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dialog_prompts.h"
#include "fake_dvr/fake_dvr.h"
#include "skinning/recording_message_boxes.h"
#include "support/scratch_dir.h"

namespace nwtest {

// A display connected to a fake DVR that only listens: Sent() closes the
// client side and gives every byte the DVR received.
class DvrDisplay {
public:
    DvrDisplay() : dvr_(Script().drain("sent", 10000)), display(std::make_unique<nw::CameraDisplay>()) {
        display->socket = nw::ConnectWithTimeout(nw::ResolveHost(FakeDvr::host()), htons(dvr_.port()), 2000);
        nw::SetSendTimeout(display->socket, 2000);
        display->commandMutex = std::make_shared<nw::CTimedMutex>();
        display->paramMutex = std::make_unique<nw::CTimedMutex>();
        display->connected = 1;
    }
    ~DvrDisplay() { Close(); }
    Bytes Sent() {
        Close();
        EXPECT_TRUE(dvr_.waitFinished(0, 5000));
        return dvr_.log(0).all;
    }
    bool connected() const { return display->socket.load() != nw::kNoSocket; }

private:
    void Close() {
        const nw::SocketHandle s = display->socket.exchange(nw::kNoSocket);
        if (s != nw::kNoSocket) nw::CloseSocketGracefully(s);
    }

    FakeDvr dvr_;

public:
    std::unique_ptr<nw::CameraDisplay> display;
};

// The main window as the dialogs see it: panes with displays, the current
// pane, and the closes asked for.
class FakeDialogHost : public nw::DialogHost {
public:
    bool WithDisplay(int pane, const std::function<void(nw::CameraDisplay *)> &use) override {
        if (!imageLock.Lock()) return false;
        const auto it = panes.find(pane);
        use(it != panes.end() ? it->second : nullptr);
        imageLock.Unlock();
        return true;
    }
    int CurrentPane() const override { return current; }
    uint32_t ClientVersion() const override { return version; }
    void CloseDisplay(int pane) override {
        closed.push_back(pane);
        panes.erase(pane);
    }
    void SetQuality(nw::CameraDisplay &d, int h, int v, int q) override {
        nw::DisplayContext context;
        context.clientVersion = version;
        nw::DisplayCommands(context).setQuality(&d, h, v, q);
    }

    std::map<int, nw::CameraDisplay *> panes;
    int current = 0;
    uint32_t version = 4005012;
    std::vector<int> closed;
    nw::CTimedMutex imageLock;
};

// Prompts the test answers: every message and question is recorded, the
// answers are taken in order (Yes, and the initial text, when none is left).
class ScriptedPrompts : public nw::DialogPrompts {
public:
    void Message(QWidget *, const nw::DialogMessage &m) override { messages.push_back(m); }
    bool AskYesNo(QWidget *, const std::string &text, const std::string &caption) override {
        questions.push_back({text, caption});
        return Next() == Answer::Yes;
    }
    Answer AskYesNoCancel(QWidget *, const std::string &text, const std::string &caption) override {
        questions.push_back({text, caption});
        return Next();
    }
    std::optional<std::string> AskText(QWidget *, const std::string &caption, const std::string &prompt,
                                       const std::string &initial, bool password, int) override {
        questions.push_back({prompt, caption});
        promptInitial = initial;
        promptPassword = password;
        if (Next() != Answer::Yes) return std::nullopt;
        if (!texts.empty()) {
            std::string t = texts.front();
            texts.pop_front();
            return t;
        }
        return initial;
    }

    std::vector<nw::DialogMessage> messages;
    std::vector<nw::DialogMessage> questions;
    std::deque<Answer> answers;
    std::deque<std::string> texts;
    std::string promptInitial;
    bool promptPassword = true;

private:
    Answer Next() {
        if (answers.empty()) return Answer::Yes;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// A click as the platform delivers it: the pointer comes onto the control,
// presses and releases at its centre.
inline void ClickControl(QWidget &w) {
    const QPointF at = QRectF(w.rect()).center();
    const QPointF global = w.mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, at, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }
}

// The build's run folder, where the build draws the default skin.
inline std::filesystem::path RunFolder() {
    const char *binary = std::getenv("NW_BINARY_DIR");
    const std::filesystem::path build =
        binary != nullptr ? std::filesystem::path(binary)
                          : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "run";
}

// A scratch start folder whose skin folder is the default skin's.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory_symlink(RunFolder() / "skin", scratch.path() / "skin");
    }
    ScratchDir scratch;
    nw::RecordingMessageBoxes boxes;
    FakeDialogHost host;
    ScriptedPrompts prompts;
};

}  // namespace nwtest
