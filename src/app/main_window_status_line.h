// LABEL_INFO as the status notices reach it: they run on their own
// threads, so the text is posted to the GUI thread.
#pragma once

#include <QPointer>

#include "app/status_notices.h"
#include "app/viewer_dlg.h"
#include "skinning/gui_thread.h"

namespace nw {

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
