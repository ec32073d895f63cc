/*
 * Passes the main window's commands on to the connection layer. Most methods build a short-lived
 * DisplayCommands or ViewParameters from context_() and make one call on it, so no connection
 * state is kept between commands. sendCommand is the exception: it takes the display's command
 * mutex and sends the action itself, then reports a failure to the user.
 */
#include "app/wire_command_sender.h"

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "connection/timed_mutex.h"
#include "connection/view_parameters.h"

namespace nw {

void WireCommandSender::setPlayMode(CameraDisplay &d, int mode) {
    DisplayCommands(context_()).setPlayMode(&d, mode);
}

void WireCommandSender::setPlaySpeed(CameraDisplay &d, double speed) {
    DisplayCommands(context_()).setPlaySpeed(&d, speed);
}

void WireCommandSender::setQuality(CameraDisplay &d, const ImageFormat &f) {
    DisplayCommands(context_()).setQuality(&d, f.hDivisor, f.vDivisor, f.jpegQuality);
}

void WireCommandSender::setJpegQual(CameraDisplay &d, int quality) {
    DisplayCommands(context_()).setJpegQual(&d, quality);
}

void WireCommandSender::selectChannel(CameraDisplay &d, int camera) {
    DisplayCommands(context_()).selectChannel(&d, camera);
}

// The nw:: prefix is needed: a plain waitCommandLock would find this member first and call itself
// without end.
void WireCommandSender::waitCommandLock(CameraDisplay &d) { nw::waitCommandLock(d); }

void WireCommandSender::sendSwitchTimes(CameraDisplay &d) { DisplayCommands(context_()).sendSwitchTimes(&d); }

void WireCommandSender::toggleRemoteRecord(CameraDisplay &d) {
    DisplayCommands(context_()).toggleRemoteRecord(&d);
}

void WireCommandSender::setLocalRecording(CameraDisplay &d, bool on) {
    DisplayCommands(context_()).setLocalRecording(&d, on);
}

void WireCommandSender::requestPlaybackTime(CameraDisplay &d, int32_t seconds, int32_t microseconds) {
    DisplayCommands(context_()).RequestPlaybackTime(&d, seconds, microseconds);
}

void WireCommandSender::seekToTime(CameraDisplay &d, int32_t seconds, int32_t microseconds) {
    DisplayCommands(context_()).seekToTime(&d, seconds, microseconds);
}

void WireCommandSender::sendCommand(CameraDisplay &d, double argument) {
    // The context is fetched before the mutex is taken, so context_ never runs under the command
    // lock, and the same context later shows the message.
    const DisplayContext context = context_();
    bool ok = false;
    {
        TimedLock lock(d.commandMutex.get());
        // ok starts as false, so only a true result from sendAction keeps the error message away.
        ok = sendAction(d, 'C', argument);
    }
    // The message waits until the lock is released.
    if (!ok) context.ui().messageBox(kNetworkSendError, kErrorCaption);
}

void WireCommandSender::updateMagnBox(CameraDisplay &d, bool repaint) {
    ViewParameters(context_()).updateMagnBox(d, repaint);
}

// The view setters pass the id and value on as given; nothing here checks their range.
void WireCommandSender::setZoomTo(int id, double value) { ViewParameters(context_()).setZoomTo(id, value); }
void WireCommandSender::setPhi(int id, double value) { ViewParameters(context_()).setPhi(id, value); }
void WireCommandSender::setTheta(int id, double value) { ViewParameters(context_()).setTheta(id, value); }
void WireCommandSender::setRotation(int id, double value) {
    ViewParameters(context_()).setRotation(id, value);
}
void WireCommandSender::setBoxSize(int id, double value) { ViewParameters(context_()).setBoxSize(id, value); }

}  // namespace nw
