// The main window as the display operations and the status notices reach
// it: calls may come from any thread, so whatever touches a widget is
// posted to the GUI thread.
#pragma once

#include <QPointer>
#include <algorithm>

#include "app/status_notices.h"
#include "app/viewer_dlg.h"
#include "connection/display_host.h"
#include "skinning/gui_thread.h"
#include "skinning/message_boxes.h"

namespace nw {

// The main window as the display operations see it; calls may come from any
// thread, so everything that touches a widget is posted.
class MainWindowDisplayHost : public DisplayHost {
public:
    explicit MainWindowDisplayHost(CViewerDlg &window) : window_(&window), self_(&window) {}

    void messageBox(const std::string &text, const std::string &caption) override {
        PostToGuiThread([text, caption] { Messages().ShowMessage(text, caption); });
    }
    bool isCurrentDisplay(const CameraDisplay &d) override {
        const CVideoPanel *p = window_->pane(window_->currentDisplay());
        return p != nullptr && p->display() == &d;
    }
    void refreshControls() override { window_->UpdateControls(window_->currentDisplay()); }
    void showMagnifySliders(int boxTilt, int boxPan) override {
        QPointer<CViewerDlg> w = self_;
        PostToGuiThread([w, boxTilt, boxPan] {
            if (!w) return;
            w->MoveSlider("SLIDER_BOX", boxTilt);
            w->MoveSlider("SLIDER_ROT", boxPan);
        });
    }
    void repaintPane(CameraDisplay &d) override {
        const int index = PaneOf(d);
        if (index < 0) return;
        QPointer<CVideoPanel> pane(window_->pane(index));
        PostToGuiThread([pane] {
            if (pane) pane->update();
        });
    }
    void paneSize(const CameraDisplay &d, int &width, int &height) override {
        const int index = PaneOf(d);
        width = height = 0;
        if (index < 0) return;
        width = std::max(0, window_->pane(index)->width());
        height = std::max(0, window_->pane(index)->height());
    }
    bool hasStatusLine() override { return window_->boundText("LABEL_INFO") != nullptr; }
    void showStatusNotice(const std::string &text, int milliseconds) override {
        window_->ShowStatusNotice(text, milliseconds);
    }

private:
    int PaneOf(const CameraDisplay &d) const {
        for (int i = 0; i < kPaneCount; ++i) {
            const CVideoPanel *p = window_->pane(i);
            if (p != nullptr && p->display() == &d) return i;
        }
        return -1;
    }

    CViewerDlg *window_;
    QPointer<CViewerDlg> self_;
};

// LABEL_INFO as the status notices reach it from their threads.
class MainWindowStatusLine : public StatusLineSink {
public:
    explicit MainWindowStatusLine(CViewerDlg &window) : window_(&window) {}
    void setStatusText(const std::string &text) override {
        QPointer<CViewerDlg> w = window_;
        PostToGuiThread([w, text] {
            if (w) w->SetText("LABEL_INFO", text);
        });
    }

private:
    QPointer<CViewerDlg> window_;
};

}  // namespace nw
