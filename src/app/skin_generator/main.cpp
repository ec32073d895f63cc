// Builds the program's default skin: copies the skin's text files from the
// source folder into the run folder and draws every picture they name.
//   nightwarden-skin-generator <source folder> <run folder>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <set>
#include <string>

#include "alarm_sounds.h"
#include "app/skin_options.h"
#include "dialog_skins.h"
#include "shared_pictures.h"
#include "skin_pictures.h"

namespace {}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when the options cannot be read or a later step
// fails, 0 when all steps succeeded. Results are joined with &=, which still runs the call on its
// right, so one failed picture does not stop the others.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source folder> <run folder>\n", argv[0]);
        return 2;
    }
    // Qt picks its platform plugin while the application object is built, so this must come before
    // it. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString run = QString::fromLocal8Bit(argv[2]);

    bool ok = nwskin::CopySkinFile(source + "/skinOptions.txt", run + "/skinOptions.txt");
    const nw::SkinOptionsRead options = nw::ReadSkinOptions((source + "/skinOptions.txt").toStdString());
    if (!options.ok) {
        std::fprintf(stderr, "skin generator: %s\n", options.message.c_str());
        return 1;
    }
    // A set, so two options whose skins share a folder hand it to DrawDialogSkins once.
    std::set<std::string> mainFolders;
    for (const nw::SkinOption &entry : options.options.entries) {
        const QString ini = QString::fromStdString(entry.skinPath);
        const QString folder = QFileInfo(ini).path();
        mainFolders.insert(folder.toStdString());
        ok &= nwskin::CopySkinFile(source + "/" + ini, run + "/" + ini);
        ok &= nwskin::CopySkinFile(source + "/" + folder + "/skin.ena", run + "/" + folder + "/skin.ena");
        // Reads the copy in the run folder, not the source, so the copying above has to come
        // first.
        ok &= nwskin::DrawSkinPictures((run + "/" + ini).toStdString(), entry.width, entry.height);
    }
    ok &= nwskin::DrawDialogSkins(source.toStdString(), run.toStdString(), mainFolders);
    ok &= nwskin::DrawSharedPictures((run + "/skin").toStdString(), run.toStdString());
    ok &= nwskin::WriteAlarmSounds((run + "/skin").toStdString());
    return ok ? 0 : 1;
}
