/*
 * Holds the state shared by the list builder and the poller, and the helpers that answer questions
 * about devices: name tests, mounted volumes, pictures kept as text, registry look-ups and the
 * text note on one device. Volume queries go through a replaceable source, and the other queries
 * read either the records in Drives() or the output of a shell command. Name positions and fields
 * count from 1 throughout.
 */
#include "devices/DriveFunctions.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "platform/ShellCommand.h"
#include "platform/Thread.h"
#include "platform/VolumeServices.h"

namespace gDriveFunctions {

std::shared_ptr<gTypeValueArray> gDrives;
std::vector<String> gDrivesListToCheck;
bool gDriveBuildDriveListInProgress = false;
int32_t gDriveOldDriveCount = 0;
int32_t gDriveOldDeviceCount = 0;
String gDriveOldDriveListing;
String gDriveOldDeviceListing;

namespace {

// A function-local static is built on first use, so it is ready whatever the order of static
// initialisation. An empty function means that the system's volumes are used.
std::function<std::vector<MountedVolume>()>& volumeSource() {
  static std::function<std::vector<MountedVolume>()> source;
  return source;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Creates the list on first call; the reference is valid only as long as gDrives keeps that same
// list.
gTypeValueArray& Drives() {
  if (!gDrives) gDrives = std::make_shared<gTypeValueArray>();
  return *gDrives;
}

// --- Device names ---

bool IsWholeDiskName(const String& name) { return name.countFields("s") == 2; }
// The "s" inside "disk" counts too: "disk2" splits into "di" and "k2", 2 fields, while "disk2s1"
// has 3.
bool IsPartitionName(const String& name) { return name.countFields("s") > 2; }

// Skips the four letters of "disk" so that their "s" does not split: "disk2s1" leaves "2s1", whose
// first field gives "disk2".
String WholeDiskOf(const String& name) { return "disk" + name.mid(5).nthField("s", 1); }

// An empty name covers every device. The added "s" keeps disk1 from covering disk10s1.
bool NameCoversDevice(const String& name, const String& device) {
  if (name.empty()) return true;
  return device == name || device.startsWith(name + "s");
}

bool TextNamesDisk(const String& text, const String& disk) {
  if (disk.empty()) return false;
  // A digit after the match means a longer disk number, so the search goes on. In "disk10 disk1",
  // disk1 matches at 1 but is followed by "0"; the match at 8 ends the text and counts. A
  // following "s" counts too, so disk1s2 names disk1.
  for (int64_t at = text.find(disk); at > 0; at = text.find(disk, at + 1)) {
    int64_t after = at - 1 + disk.len();  // 0-based index of the byte after the match
    if (after >= text.len() || !isDigit(text.at(after))) return true;
  }
  return false;
}

// --- Mounted volumes ---

std::vector<MountedVolume> MountedVolumes() {
  if (volumeSource()) return volumeSource()();
  std::vector<MountedVolume> volumes;
  for (int64_t index = 0; index < VolumeCount(); ++index) {
    FolderItem item = gKestrelmoorGlobals1::FS_VolumeFolderItem(static_cast<int32_t>(index));
    // Null volumes keep their place in the result with an empty name, so callers must test the
    // item.
    volumes.push_back({item.IsNull() ? String() : DarwinVolumeNameMBS(item), item});
  }
  return volumes;
}

FolderItem FindVolume(const String& bsdName) {
  if (!volumeSource()) return gKestrelmoorGlobals1::FS_FindVolume(bsdName);
  // The source returns its own vector, which lives until the loop ends, so threads that run at the
  // Yield cannot change what is walked.
  for (const MountedVolume& volume : volumeSource()()) {
    Thread::Yield();
    if (!volume.item.IsNull() && !volume.bsdName.empty() && volume.bsdName == bsdName) return volume.item;
  }
  return FolderItem();
}

// A whole disk, or an empty name, gives the names of all mounted volumes it covers, joined by ",
// ", and "" when there are none; the fallback serves partitions only.
String VolumeNamesOf(const String& bsdName, const String& fallback) {
  String names;
  if (bsdName.countFields("s") < 3) {
    for (const MountedVolume& volume : MountedVolumes()) {
      Thread::Yield();
      if (volume.item.IsNull() || volume.bsdName.empty() || !NameCoversDevice(bsdName, volume.bsdName)) continue;
      if (!names.empty()) names += ", ";
      names += volume.item.DisplayName();
    }
    return names;
  }
  for (const MountedVolume& volume : MountedVolumes()) {
    Thread::Yield();
    if (!volume.item.IsNull() && volume.bsdName == bsdName) return volume.item.DisplayName();
  }
  return fallback;
}

void SetVolumeSource(std::function<std::vector<MountedVolume>()> source) { volumeSource() = std::move(source); }

// --- Pictures ---

String PictureToText(const PicturePtr& picture) {
  // A missing picture becomes "", which TextToPicture turns back into null, so a record's icon key
  // can simply be empty.
  if (!picture || picture->Image().isNull()) return String();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture->Image().save(&buffer, "PNG");
  return String::FromQByteArray(bytes);
}

PicturePtr TextToPicture(const String& text) {
  if (text.empty()) return nullptr;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(text.data()), static_cast<int>(text.len()))) return nullptr;
  return std::make_shared<Picture>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// --- Queries ---

String gDrive_IORegName(const String& bsdName) {
  // The name goes in as one quoted word so that an odd entry in the device
  // directory can never become part of the command.
  String line = String("ioreg -c IOMedia | grep \\\"BSD\\ Name\\\"\\ \\=\\ \\\"") +
                gKestrelmoorGlobals1::Str_EscapeChars(bsdName) + "\\\" -B 20 | grep \\|\\ { -B 1 | grep \\<class";
  String output = ShellCommand::RunGivingWay(line).output;
  // The marker "+-o " comes before a registry entry's name and "<class " after it: "+-o Foo Media
  // <class IOMedia" gives "Foo Media". With several matching lines the first one counts.
  if (output.findExact("+-o ") == 0) return String();
  return output.nthField("+-o ", 2).nthField("<class ", 1).trim();
}

namespace {

String serialFrom(const String& registryClass, const String& model, const String& key) {
  String line = "ioreg -c " + registryClass + " | grep -A10 -B10 -e " + gKestrelmoorGlobals1::Str_EscapeChars(model) +
                " | grep " + gKestrelmoorGlobals1::Str_EscapeChars(key);
  // Split at the quotes, a line like "device serial" = "A1" has its key in field 2 and its value
  // in field 4. No matching line gives "".
  return ShellCommand::RunGivingWay(line).output.nthField("\"", 4).trim();
}

}  // namespace

String gDrive_IORegSerial(const String& model) {
  // The second registry class is searched only when the first yields nothing, which saves a
  // command for drives found there.
  String serial = serialFrom("ATADeviceNub", model, "device serial");
  if (!serial.empty()) return serial;
  return serialFrom("AppleAHCIDiskDriver", model, "Serial Number");
}

bool gDrive_CheckForHFS(const String& prefix) {
  gTypeValueArray& drives = Drives();
  // The count is the last index, hence the inclusive loop. An empty prefix searches the whole
  // list, and a UUID alone is enough for a match.
  for (int32_t index = 0; index <= drives.GetItemCount(); ++index) {
    auto record = drives.GetItemByIndex(index);
    if (!record || !NameCoversDevice(prefix, record->name)) continue;
    if (record->GetProperty("Content").left(9) == "Apple_HFS" || !record->GetProperty("UUID").empty()) return true;
  }
  return false;
}

String Str_NoteDevice(const String& bsdName) {
  using namespace gKestrelmoorGlobals1;
  namespace L = gKestrelmoorLanguageStrings;
  const String lineEnd = String::FromChar(13);
  const String separator = " : ";
  auto record = Drives().GetItem(bsdName);
  // An unlisted device still gives one line end, so the result is never empty.
  if (!record) return lineEnd;

  String volumes = VolumeNamesOf(bsdName, record->GetProperty("DisplayName"));
  String text = volumes + lineEnd;
  if (String title = record->GetProperty("Drive Title"); !title.empty()) text += title + lineEnd;
  if (String serial = record->GetProperty("Serial"); !serial.empty())
    text += L::kCaption_Serial() + separator + serial + lineEnd;
  if (String size = record->GetProperty("Size"); !size.empty())
    text += L::kCaption_TotalSize() + separator + Str_FormatByteCount(size.toDouble()) + lineEnd;
  // Lists the raw pairs in stored order, so title, serial and size appear again under their own
  // keys.
  for (int32_t index = 0; index <= record->GetPropertyCount(); ++index) {
    String key, value;
    record->GetPropertyByIndex(index, key, value);
    // The comparison ignores case, so IconImage and IconImageMask, whose values are PNG bytes,
    // stay out of the text; IOMediaIcon begins differently and is shown.
    if (key.left(4) == "icon") continue;
    text += key + separator + value + lineEnd;
  }
  return text + lineEnd;
}

}  // namespace gDriveFunctions
