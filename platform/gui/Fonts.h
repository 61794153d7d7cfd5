#pragma once

#include <QFont>

#include "platform/String.h"

// The fonts that designs and drawing code name. "System" is the platform's
// regular user-interface font and "SmallSystem" its small one; a size of 0
// means the named font's standard size. Other names are looked up as font
// families; "monaco" and "courier" always give a fixed-pitch font: the named
// one when this machine has it, else the first fixed-pitch one among the
// platform's fixed font and the usual monospace families.
QFont FontFor(const String& name, double size = 0, bool sizeInPixels = false, bool bold = false, bool italic = false,
              bool underline = false);
