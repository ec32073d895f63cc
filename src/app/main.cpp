// Nightwarden: the desktop client of networked security-camera recorders.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QLabel window("Nightwarden");
    window.setWindowTitle("Nightwarden");
    window.resize(640, 480);
    window.show();
    return app.exec();
}
