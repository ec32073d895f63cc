/*
 * Starts the program: reads the arguments, installs a vendor splash, settles the folders, then
 * builds the main window and runs the event loop. The splash is installed before the window
 * exists, since OnInitDialog shows the skin's splash file. The window borrows folders_ and
 * programClosing_ from this object, which must outlive it.
 */
#include "app/viewer_app.h"

#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/viewer_dlg.h"
#include "connection/time_values.h"

namespace nw {

CommandLine ParseCommandLine(const std::vector<std::string> &arguments) {
    CommandLine line;
    for (const std::string &arg : arguments) {
        // The switch is tested first, since "/nologo" doesn't begin with '-' and would otherwise
        // be taken as the folder. Of several names the first is kept.
        if (arg == "-nologo" || arg == "/nologo") {
            line.showSplash = false;
        } else if (!arg.empty() && arg[0] != '-' && line.folder.empty()) {
            line.folder = arg;
        }
    }
    return line;
}

void InstallVendorSplash(const std::string &vendorPath, const std::string &skinPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(vendorPath, ec)) return;
    fs::permissions(vendorPath, fs::perms::owner_write, fs::perm_options::add, ec);
    if (fs::exists(skinPath, ec))
        fs::permissions(skinPath, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::copy_file(vendorPath, skinPath, fs::copy_options::overwrite_existing, ec);
    fs::remove(vendorPath, ec);  // used once, even when the copy failed
}

int CViewerApp::Run(QApplication &app, const std::vector<std::string> &arguments,
                    MainWindowServices services) {
    Timeval now;
    ZonePair zone;
    getTimeOfDay(now, &zone);
    std::error_code ec;
    const std::string startFolder = std::filesystem::current_path(ec).string();

    const CommandLine line = ParseCommandLine(arguments);
    InstallVendorSplash();
    folders_ = PrepareCdMode(line.folder, startFolder);
    // Set after PrepareCdMode, whose result replaces the whole structure.
    folders_.startFolder = startFolder;
    ReadNameServerFile(nameServers_);

    CViewerDlg window(folders_, programClosing_, services);
    window.splash().setEnabled(line.showSplash);
    if (!window.OnInitDialog()) return 1;
    window.show();
    // A short self-closing run for checks: the window closes itself the
    // normal way after the given time.
    if (const char *quitAfter = std::getenv("NIGHTWARDEN_QUIT_AFTER_MS")) {
        // A value that isn't a number reads as 0 and starts no timer.
        const int ms = std::atoi(quitAfter);
        if (ms > 0) QTimer::singleShot(ms, &window, [&window] { window.close(); });
    }
    app.setQuitOnLastWindowClosed(true);
    app.exec();
    return 0;
}

}  // namespace nw
