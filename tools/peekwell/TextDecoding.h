#pragma once

#include <QByteArray>
#include <QString>

// The text in bytes whose encoding libmagic guessed ("utf-8", "us-ascii",
// "utf-16le", "iso-8859-1", "unknown-8bit", ...). A byte-order mark decides
// over the guess; bytes that are no valid UTF-8 are read as Latin-1 rather
// than lost; an encoding Qt does not know is read as Latin-1.
QString DecodeText(const QByteArray& bytes, const QString& encoding);
