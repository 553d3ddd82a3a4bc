// Writes every resource of quorvel (page images, icon 128, clip 1038) into the resources folder.
// Run it with one command from a configured build folder:
//     cmake --build build --target generate_resources
// It needs the fonts of fonts-urw-base35 and fonts-liberation2, and commits nothing by itself:
// the files it writes are committed to git and embedded in the program at build time.
#include "tools/resgen/resgen.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: quorvel_resgen <resources folder>\n";
        return 2;
    }
    const QString dir = QDir(args[1]).absolutePath();
    for (const char* sub : {"images", "icons", "clip"}) {
        if (!QDir(dir).mkpath(sub)) {
            QTextStream(stderr) << "cannot create " << dir << "/" << sub << "\n";
            return 1;
        }
    }
    // Stop at the first failure so that a half-made set of resources is noticed, not committed.
    if (!writeImages(dir) || !writeIcon(dir) || !writeClip(dir))
        return 1;
    QTextStream(stdout) << "resources written to " << dir << "\n";
    return 0;
}
