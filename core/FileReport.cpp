/*
 * Builds a text report on one file or folder from its metadata and, for a file, its first bytes.
 * The bytes are read before the report is put together, because the checksum line needs them and
 * an opened stream also supplies the size. A folder skips that step, so its header stays empty and
 * its entry count takes the place of the two sizes.
 */
#include "core/FileReport.h"

#include <sys/stat.h>

#include <QLocale>

#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "platform/BinaryStream.h"
#include "platform/VolumeServices.h"

namespace gKestrelmoorGlobals1 {

namespace {

String longDateAndTime(const QDateTime& when) {
  // The system's locale, whereas LongDateText uses QLocale's default.
  const QLocale locale = QLocale::system();
  return String::FromQString(locale.toString(when.date(), QLocale::LongFormat)) + colon +
         String::FromQString(locale.toString(when.time(), QLocale::LongFormat));
}

// Opening a named pipe or socket for reading would wait for a writer that
// may never come; only files and devices hold bytes to read.
bool holdsBytes(const FolderItem& item) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts as one. A path that cannot be
  // examined counts as holding no bytes.
  return stat(item.POSIXPath().data(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

// Upper-case digits of the value in the given base, no leading zeros.
String digits(uint64_t value, int base) { return String::FromQString(QString::number(value, base).toUpper()); }

}  // namespace

String Str_NoteFile(const FolderItem& item) {
  using namespace gKestrelmoorLanguageStrings;
  const bool folder = item.Directory();

  String header;
  uint64_t size = 0;
  if (!folder) {
    std::unique_ptr<BinaryStream> stream = holdsBytes(item) ? BinaryStream::Open(item) : nullptr;
    if (stream) {
      size = static_cast<uint64_t>(stream->Length());
      header = stream->Read(32);
      stream->Close();
    } else {
      // Not readable as bytes or not opened: the header stays empty and the size comes from the
      // item.
      size = static_cast<uint64_t>(item.Length());
    }
  }
  // Always eight digits, zero-filled on the left.
  String crc = ("00000000" + digits(CRC_32OfStrMBS(header), 16)).right(8);

  String report = cr;
  auto line = [&](const String& label, const String& value) { report += label + colon + value + cr; };
  line(kCaption_Name(), item.Name());
  line(kCaption_CreationDate(), longDateAndTime(item.CreationDate()));
  line(kCaption_ModificationDate(), longDateAndTime(item.ModificationDate()));
  line(kCaption_Header(), header);
  line(kCaption_CRC(), crc);
  if (folder) {
    line(kCaption_Count(), Str_Num(item.Count()));
  } else {
    line(kCaption_DataSize(), Str_Num(size));
    line(kCaption_ResourceSize(), Str_Num(item.ResourceForkLength()));
  }
  line(kCaption_Owner(), item.OwnerName());
  line(kCaption_MacCreator(), item.MacCreator());
  line(kCaption_MacType(), item.MacType());
  line(kCaption_AbsolutePath(), item.AbsolutePath());
  line(kCaption_UID(), Str_Num(FS_UserID(item)));
  line(kCaption_GUID(), Str_Num(FS_GroupID(item)));
  // Permission bits 420 print as "644".
  line(kCaption_Permissions(), digits(static_cast<uint64_t>(item.Permissions()), 8));
  // An invisible, locked item has flags 16384 + 4096 = 20480 and prints as "5000".
  line(kCaption_FinderFlags(), digits(static_cast<uint64_t>(FS_FinderFlags(item)), 16));
  report += cr;
  return report;
}

}  // namespace gKestrelmoorGlobals1
