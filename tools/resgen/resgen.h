// The parts of the resource generator: page images, the window icon and the title clip.
#pragma once

#include <QString>

// Each writes its files below `resourceDir` and returns false (after saying why on stderr) when
// something cannot be made as it must be.
bool writeImages(const QString& resourceDir);
bool writeIcon(const QString& resourceDir);
bool writeClip(const QString& resourceDir);
