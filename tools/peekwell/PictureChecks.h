#pragma once

#include <QString>

// Checks made before a picture goes to an image library that would trust it:
// a PNG chunk whose stated length runs past the end of the file is allocated
// whole by the PNG library before a byte of it is read, so a few hundred
// bytes could ask for gigabytes.
namespace PictureChecks {

// Why the file must not be decoded; "" when nothing speaks against it.
QString DamageBeforeDecoding(const QString& path);

}  // namespace PictureChecks
