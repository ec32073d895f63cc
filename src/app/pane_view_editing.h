// The pane's side of editing panorama views: while a display shows a base
// view with its further views' outlines, the pane's mouse goes to the view
// editing, and every edited view is given to the displays of the same
// server, sent to each and saved in the server's local file.
#pragma once

#include <QCursor>
#include <QPoint>
#include <string>
#include <vector>

#include "connection/pano_exchange.h"

namespace nw {

struct CameraDisplay;

// Whether the display's shown channel is edited with the mouse.
bool PaneEditsViews(const CameraDisplay &d);
// Pane pixels to pixels of the display's dewarped picture.
QPoint PaneToViewPicture(const CameraDisplay &d, QPoint at);

// A press on the pane: true when it grabbed a view or the circle.
bool PaneViewPress(CameraDisplay &d, QPoint at);
// A move: sets the cursor to show; after a drag step the edited view goes
// to peers of serverName (and the file). True when the move was the editing's.
bool PaneViewMove(CameraDisplay &d, QPoint at, Qt::CursorShape *shape, const std::string &serverName,
                  const std::vector<PanoPeer> &peers, uint32_t clientVersion);
void PaneViewRelease(CameraDisplay &d);

}  // namespace nw
