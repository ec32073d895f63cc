// The application: sets the program-wide folders and playback source,
// prepares the folder mode from the command line, installs a vendor splash,
// reads the name-server file and runs the main window.
#pragma once

#include <QApplication>
#include <atomic>
#include <string>
#include <vector>

#include "app/app_folders.h"
#include "app/main_window_services.h"
#include "connection/name_server_file.h"

namespace nw {

struct CommandLine {
    std::string folder;      // the file or folder named ("" none)
    bool showSplash = true;  // off with -nologo or /nologo
};
CommandLine ParseCommandLine(const std::vector<std::string> &arguments);

// Where a vendor splash is installed; it is moved over the skin's splash once.
constexpr char kVendorSplash[] = "logos/splash24.bmp";
constexpr char kSkinSplash[] = "skin/splash24.bmp";
// Copies the vendor's splash over the skin's and deletes the vendor's file.
void InstallVendorSplash(const std::string &vendorPath = kVendorSplash,
                         const std::string &skinPath = kSkinSplash);

class CViewerApp {
public:
    // The whole start-up and the main loop; the program's exit status.
    int Run(QApplication &app, const std::vector<std::string> &arguments, MainWindowServices services = {});

    const AppFolders &folders() const { return folders_; }
    const NameServers &nameServers() const { return nameServers_; }

private:
    AppFolders folders_;
    NameServers nameServers_;
    std::atomic<bool> programClosing_{false};
};

}  // namespace nw
