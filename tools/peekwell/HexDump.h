#pragma once

#include <QByteArray>
#include <QString>

// Sixteen bytes a line: the offset in eight hex digits, the bytes in hex (a
// wider gap after the eighth), and the printable ASCII bytes with "." for the
// rest between bars. Lines end in "\n".
QString HexDump(const QByteArray& bytes);
