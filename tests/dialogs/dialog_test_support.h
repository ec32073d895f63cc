// What the dialog tests share: a start folder holding the default skin the
// build drew, a display connected to the fake DVR, a prompt that answers
// from a script, and mouse events with the buttons held.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include "connection/camera_display.h"
#include "connection/socket_helpers.h"
#include "connection/timed_mutex.h"
#include "dialogs/dialog_prompts.h"
#include "fake_dvr/fake_dvr.h"
#include "support/scratch_dir.h"

namespace nwtest {

inline std::filesystem::path RunFolder() {
    const char *binary = std::getenv("NW_BINARY_DIR");
    const std::filesystem::path build =
        binary != nullptr ? std::filesystem::path(binary)
                          : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "run";
}

// A start folder whose skin is the build's default skin.
class SkinnedFolder {
public:
    SkinnedFolder() {
        const std::filesystem::path run = RunFolder();
        ready = std::filesystem::exists(run / "skin" / "motion" / "skin.ini") &&
                std::filesystem::exists(run / "skin" / "record" / "skin.ini");
        if (ready) std::filesystem::create_directory_symlink(run / "skin", dir.path() / "skin");
    }
    std::string path() const { return dir.path().string(); }
    ScratchDir dir;
    bool ready = false;
};

// A display whose session socket goes to a fake DVR that records what it
// is sent until the socket closes.
class DvrDisplay {
public:
    DvrDisplay() : dvr(Script().drain("sent", 10000)) {
        display.commandMutex = std::make_shared<nw::CTimedMutex>();
        display.socket = nw::ConnectWithTimeout(inet_addr("127.0.0.1"), htons(dvr.port()), 2000);
    }
    ~DvrDisplay() { Close(); }
    // Closes the socket and gives every byte the DVR received.
    Bytes Received() {
        Close();
        EXPECT_TRUE(dvr.waitFinished(0, 10000));
        return dvr.log(0).all;
    }
    void Close() {
        const nw::SocketHandle s = display.socket.exchange(nw::kNoSocket);
        if (s != nw::kNoSocket) ::close(s);
    }
    FakeDvr dvr;
    nw::CameraDisplay display;
};

class ScriptedPrompt : public nw::ChoicePrompt {
public:
    nw::ChoiceAnswer Ask(const std::string &text, const std::string &caption) override {
        asked.push_back(caption + ": " + text);
        if (answers.empty()) return nw::ChoiceAnswer::Cancel;
        const nw::ChoiceAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<nw::ChoiceAnswer> answers;
    std::vector<std::string> asked;
};

inline void SendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag: press, moves through the points, release at the last.
inline void LeftDrag(QWidget *w, std::initializer_list<QPoint> points) {
    const QPoint *p = points.begin();
    SendMouse(w, QEvent::MouseButtonPress, *p, Qt::LeftButton, Qt::LeftButton);
    QPoint last = *p;
    for (++p; p != points.end(); ++p) {
        SendMouse(w, QEvent::MouseMove, *p, Qt::NoButton, Qt::LeftButton);
        last = *p;
    }
    SendMouse(w, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseMove, last, Qt::NoButton, Qt::NoButton);
}

// A click as a user makes it: the pointer comes over the widget, presses and lets go.
inline void Click(QWidget *w) {
    const QPoint at = w->rect().center();
    SendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline Bytes Action(uint8_t code, std::initializer_list<uint8_t> lastTwo) {
    Bytes b{code, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), lastTwo);
    return b;
}

}  // namespace nwtest
