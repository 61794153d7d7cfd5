#pragma once

#include <QString>

#include "tools/peekwell/PreviewContent.h"

// The window title of a preview: what the file is, not the temporary name
// the application gave it ("JPEG image, 1920×1390, 217.6 kB"). The kind is
// the shared MIME database's name for the file's type; a picture adds its
// own size (the file's, even when it is shown smaller).
QString PreviewTitle(const PreviewContent& content, const QString& path);
