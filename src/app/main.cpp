// Nightwarden: the desktop client of networked security-camera recorders.
#include <QApplication>
#include <string>
#include <vector>

#include "app/viewer_app.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    nw::CViewerApp viewer;
    return viewer.Run(app, arguments);
}
