/*
 * Builds the shared device list by running ls, ioreg and disktool and cutting their text into one
 * record per device. Event_Run wraps a build in its events and the in-progress flag. Inside,
 * BuildList_MacOS lists the names, RegistryBlock fills in their properties, TitlePass adds model
 * and serial, VolumePass adds mount data, and EndCheck judges an empty list. The order matters:
 * later steps work on the records that earlier ones left in Drives(), and read keys those stored.
 * Other cooperative threads run in between, so records are fetched again by name or index and may
 * be gone.
 */
#include "devices/BuildDriveListClass.h"

#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "devices/VolumeKeys.h"
#include "platform/Paths.h"
#include "platform/ShellCommand.h"
#include "platform/gui/Application.h"

using namespace gDriveFunctions;
using gKestrelmoorGlobals1::Str_EscapeChars;

namespace {

const String kCR = String::FromChar(13);
const String kBullet = "\xE2\x80\xA2";

bool isOpticalIcon(const String& icon) {
  for (const char* name : {"DVD+R.icns", "DVD+RW.icns", "DVD-R.icns", "DVD-RAM.icns", "DVD-RW.icns", "DVD.icns",
                           "CD-R.icns", "CD-RW.icns", "CD.icns"})
    if (icon == name) return true;
  return false;
}

// One pass only halves a run of blanks, so it repeats until no pair is left: five blanks become
// three, then two, then one. Splitting on a single blank relies on this, as a double blank would
// yield an empty field.
String collapseBlanks(String text) {
  while (text.findExact("  ") > 0) {
    text = text.replaceAllExact("  ", " ");
    Thread::Yield();
  }
  return text;
}

// Clears the in-progress flag however the build ends, a killed thread
// included: a flag left set would keep every later build and poll away.
struct InProgress {
  InProgress() { gDriveBuildDriveListInProgress = true; }
  ~InProgress() { gDriveBuildDriveListInProgress = false; }
};

}  // namespace

// Kill is called here, while the filters, events and saved listing that the run uses still exist;
// by the time the base destructor runs they are already destroyed.
gDriveBuildDriveListClass::~gDriveBuildDriveListClass() { Kill(); }

String gDriveBuildDriveListClass::RunCommand(const String& commandLine) {
  return ShellCommand::RunGivingWay(commandLine).output;
}

void gDriveBuildDriveListClass::ShowNoDevicesMessage() {
  gDialogFunctions::Global_Dialog(gKestrelmoorLanguageStrings::kText_NoDevicesAvailable());
}

void gDriveBuildDriveListClass::RequestQuit(int exitCode) { Application::Quit(exitCode); }

void gDriveBuildDriveListClass::Event_Run() {
  // Leaves before Start is raised, so a run that is turned away raises neither Start nor Complete.
  if (gDriveBuildDriveListInProgress) return;
  if (Start) Start();
  noDevicesFound_ = false;
  {
    // The inner scope ends the flag's life before Complete is raised, so a handler that asks for
    // another build is not turned away by this one.
    InProgress flag;
    BuildList_MacOS();
  }
  if (Complete) Complete();
  if (!noDevicesFound_) return;
  ShowNoDevicesMessage();
  gKestrelmoorGlobals1::gDoQuit = true;
  // Nothing to work on is a failed start, not a clean one.
  RequestQuit(1);
}

// Does nothing when the record has been removed. A null picture is stored as "", which VolumePass
// takes for a missing icon.
void gDriveBuildDriveListClass::SetIcon(const String& name, const PicturePtr& picture, const PicturePtr& mask) {
  if (auto record = Drives().GetItem(name)) {
    record->SetProperty("IconImage", PictureToText(picture));
    record->SetProperty("IconImageMask", PictureToText(mask));
  }
}

void gDriveBuildDriveListClass::BuildList_MacOS() {
  gTypeValueArray& drives = Drives();
  gDrivesListToCheck.clear();
  const String deviceDirectory = DeviceDirectory();

  // Device listing: one device path per blank-separated field.
  listingAtStart_ = RunCommand("ls " + Str_EscapeChars(deviceDirectory) + "disk*");
  // The member keeps the raw text because EndCheck compares it exactly with a fresh listing; only
  // this copy is flattened into blank-separated fields.
  String listing = listingAtStart_;
  listing = collapseBlanks(listing.replaceAllExact(kCR, " ").replaceAllExact(String::FromChar(10), " "));

  String filter;
  if (!mediatype.empty())
    filter = RunCommand("ioreg -w 0 -c IOMedia|grep " + Str_EscapeChars(mediatype) +
                        " -A 16|grep \\} -B 20|grep BSD\\ Name");

  // Registry dump: the property lists of the media, one "•"-ended block each,
  // one key=value line per property.
  String dump = RunCommand(
      "ioreg -c IOMedia -w 0 |grep BSD\\ Name -A 20 -B 20 | grep \\|\\ \\{ -A 30|grep \\|\\ \\} -B 30|grep -v +-o");
  // The order of these replacements matters. A line such as "BSD Name" = "disk0", quotes included,
  // must lose the blanks around its equals sign before the blank-and-quote pairs go, or a blank
  // would stay before the sign and RegistryBlock would not find "BSD Name=". Collapsing blanks in
  // between leaves one blank before each opening quote or brace, which the later patterns expect.
  dump = dump.replaceAllExact("--" + kCR, "").replaceAllExact("|", "").replaceAllExact(" = ", "=");
  dump = collapseBlanks(dump);
  dump = dump.replaceAllExact(" \"", "").replaceAllExact(" {" + kCR, "").replaceAllExact("\"", "");
  dump = dump.replaceAllExact(" }", kBullet);

  // The names the enumeration keeps. A field that is no path in the device
  // directory (the listing's error text when there is no disk) names nothing.
  const int64_t fields = listing.countFields(" ");
  std::vector<std::pair<int64_t, String>> kept;
  for (int64_t i = 1; i <= fields; ++i) {
    String field = listing.nthField(" ", i);
    if (!field.startsWith(deviceDirectory)) continue;
    // Positions count from 1, so with a directory of "/dev/" (5 characters) the name starts at 6:
    // "/dev/disk0s2" gives "disk0s2".
    String name = field.mid(deviceDirectory.len() + 1).trim();
    if (name.empty()) continue;
    // The search text is tested for the whole disk, so disk2s1 is kept when the text names disk2.
    if (!mediatype.empty() && !TextNamesDisk(filter, WholeDiskOf(name))) continue;
    if (volumeonly && !IsPartitionName(name)) continue;
    if (devonly && !IsWholeDiskName(name)) continue;
    kept.emplace_back(i, name);
  }

  // The progress maximum covers the enumeration (up to F) and the title pass
  // (F + 1 plus one step per record it keeps), so the value never passes it.
  int64_t records = drives.GetItemCount() + 1;
  // Counts only names that will take a new place: AddItem merges a name already listed, or one
  // that comes twice in this listing. With 4 fields, an empty list and 4 new names the maximum is
  // 4 + 10 + 4 = 18, while the title pass ends at 5 + 4 = 9 at most.
  for (size_t k = 0; k < kept.size(); ++k) {
    bool counted = static_cast<bool>(drives.GetItem(kept[k].second));
    for (size_t j = 0; j < k && !counted; ++j) counted = kept[j].second == kept[k].second;
    if (!counted) ++records;
  }
  if (GotQuantity) GotQuantity(static_cast<int32_t>(fields + 10 + records));

  // The progress value is the field's position in the listing, so names refused above leave gaps
  // in it but it still rises.
  for (const auto& [position, name] : kept) {
    drives.AddItem(std::make_shared<gDriveTypeValueClass>(name));
    RaiseGotDevice(static_cast<int32_t>(position));
    Thread::Yield();
  }

  const int64_t blocks = dump.countFields(kBullet);
  for (int64_t j = 1; j <= blocks; ++j) {
    RegistryBlock(dump.nthField(kBullet, j));
    Thread::Yield();
  }

  int32_t n = static_cast<int32_t>(fields + 1);
  TitlePass(n);
  VolumePass();
  EndCheck();
}

// Stores one property list on its record; false when a filter removed it.
bool gDriveBuildDriveListClass::RegistryBlock(const String& block) {
  gTypeValueArray& drives = Drives();
  const int64_t at = block.findExact("BSD Name=");
  if (at == 0) return true;
  // "BSD Name=" is 9 characters long, so the name starts at at + 9 and runs to the line end.
  // Blocks for names that the enumeration did not keep are passed over, which is how its filters
  // hold for registry data too.
  const String name = block.mid(at + 9).nthField(kCR, 1);
  if (name.empty() || !drives.GetItem(name)) return true;

  const int64_t lines = block.countFields(kCR);
  for (int64_t k = 1; k <= lines; ++k) {
    const String line = block.nthField(kCR, k);
    // Splits at the first equals sign only, as a value may hold more of them, like the nested one
    // of IOMediaIcon.
    const int64_t equals = line.findExact("=");
    if (equals == 0) continue;
    const String key = line.left(equals - 1).trim();
    String value = line.mid(equals + 1);

    // Limits are tested as the lines come, so keys stored before the failing line go with the
    // record. A limit of 0 is off, and the Content test looks at the first 9 characters only, so
    // "Apple_HFSX" passes as well.
    const bool drop = (key == "Preferred Block Size" && value.toDouble() == 0) ||
                      (key == "Size" && minsize > 0 && value.toDouble() < minsize) ||
                      (key == "Size" && maxsize > 0 && value.toDouble() > maxsize) ||
                      (volumeonly && key == "Content" && !(value.left(9) == "Apple_HFS"));
    if (drop) {
      drives.RemoveItem(name);
      return false;
    }

    if (key == "IOMediaIcon") {
      // Reduces the nested value to its file name, wherever that entry stands:
      // "{IOBundleResourceFile=CD.icns,X=1}" becomes "CD.icns". The reduced text is also what gets
      // stored under IOMediaIcon below.
      value = value.replaceAllExact("\"", "").nthField("IOBundleResourceFile=", 2).nthField("}", 1).nthField(",", 1);
      if (value == "Removable.icns") {
        if (PicturePtr picture = RemovableImage()) SetIcon(name, picture, RemovableMask());
      } else if (value == "Internal.icns") {
        if (PicturePtr picture = InternalImage()) {
          if (IsWholeDiskName(name)) gDrivesListToCheck.push_back(name);
          SetIcon(name, picture, InternalMask());
        }
      } else if (isOpticalIcon(value)) {
        if (PicturePtr picture = cdimage()) {
          if (!allowcd) {
            drives.RemoveItem(name);
            return false;
          }
          if (auto record = drives.GetItem(name)) record->SetProperty("Optical", "true");
          SetIcon(name, picture, cdmask());
        }
      } else if (PicturePtr picture = ExternalImage()) {
        SetIcon(name, picture, ExternalMask());
      }
    }

    // The record is looked up for each line because the Yield below lets other threads change the
    // list; once it is gone, the remaining keys are dropped.
    if (!(key == "IOBusyInterest"))
      if (auto record = drives.GetItem(name)) record->SetProperty(key, value);
    Thread::Yield();
  }
  return true;
}

void gDriveBuildDriveListClass::TitlePass(int32_t& n) {
  gTypeValueArray& drives = Drives();
  String cachedDisk, title, serial;
  for (int32_t p = 0; p <= drives.GetItemCount(); ++p) {
    RaiseGotDevice(n);
    auto record = drives.GetItemByIndex(p);
    if (!record) continue;
    const String disk = WholeDiskOf(record->name);
    // Neighbouring records of one disk, such as disk0, disk0s1 and disk0s2, share one set of
    // registry queries. The cache starts empty and a disk name never is, so the first record
    // always asks.
    if (!(disk == cachedDisk)) {
      cachedDisk = disk;
      String registryName = gDrive_IORegName(disk);
      // The last six characters are cut off: a registry name of 10 characters leaves 4, and one of
      // 6 or fewer leaves no title.
      title = registryName.len() > 6 ? registryName.left(registryName.len() - 6) : String();
      // An empty model would match any drive's serial.
      serial = title.empty() ? String() : gDrive_IORegSerial(title);
    }
    if (title.contains("sparse disk")) {
      // The next record moves down into slot p, so stepping back makes the loop visit that slot
      // again. Emptying the cache forces a new query there; with the disk name kept and the title
      // cleared, a sibling partition would pass as an untitled device.
      drives.RemoveItemByIndex(p);
      --p;
      cachedDisk = title = serial = String();
    } else {
      // Case matters here: a drive whose model begins "APPLE" is no disk image.
      if (title.left(10).equalsExactly("Apple UDIF") ||
          (title.left(5).equalsExactly("Apple") && !title.contains("iPod"))) {
        title = gKestrelmoorLanguageStrings::kCaption_DiskImage();
        if (PicturePtr picture = iconmountedimage()) SetIcon(record->name, picture, iconmountedimagemask());
      }
      record->SetProperty("Drive Title", title);
      record->SetProperty("Serial", serial);
      // Counts only records that stay, which keeps the value within the maximum given to
      // GotQuantity.
      ++n;
      RaiseGotDevice(n);
    }
    Thread::Yield();
  }
}

void gDriveBuildDriveListClass::VolumePass() {
  gTypeValueArray& drives = Drives();
  const String deviceDirectory = DeviceDirectory();
  // The index advances only at the bottom, and only when the record stayed, since a removal brings
  // the next one to p.
  for (int32_t p = 0; p <= drives.GetItemCount();) {
    auto record = drives.GetItemByIndex(p);
    if (!record) break;
    const String name = record->name;
    bool removed = false;

    if (IsPartitionName(name)) {
      // Splitting "disk2s1" at "s" gives "di", "k2" and "1", so "dis" plus the second field is the
      // parent "disk2". A parent that is not listed passes nothing on.
      auto parent = drives.GetItem("dis" + name.nthField("s", 2));
      if (parent && !parent->GetProperty("Optical").empty())
        record->SetProperty("Optical", parent->GetProperty("Optical"));
    }
    if (record->GetProperty("IconImage").empty())
      if (PicturePtr picture = ExternalImage()) SetIcon(name, picture, ExternalMask());

    // Asked for mounted volumes only. Overwriting Content here makes gDrive_CheckForHFS count the
    // record; the volumeonly filter has already run and does not see the change.
    if (!FindVolume(name).IsNull()) {
      String encoding = RunCommand("disktool -g " + Str_EscapeChars(name));
      if (encoding.contains("The volume encoding is 0") && !record->GetProperty("Content Hint").empty())
        record->SetProperty("Content", "Apple_HFS");
    }

    if (!devonly) {
      FolderItem volume = FindVolume(name);
      if (!volume.IsNull()) {
        StoreVolumeIcon(*record, volume);
        record->SetProperty("DisplayName", volume.DisplayName());
        record->SetProperty("Mounted", "true");
        record->SetProperty("Writable", volume.IsWriteable() ? "Yes" : "No");
        StoreVolumeUsage(*record, volume);
      } else {
        record->SetProperty("Mounted", "false");
      }
      // An "ls:" in the output is the tool's own error message, taken to mean that the device node
      // has vanished since the listing.
      if (RunCommand("ls " + Str_EscapeChars(deviceDirectory + name)).contains("ls:")) {
        drives.RemoveItem(name);
        removed = true;
      }
    }

    // Skipped once the record is gone, because p then points at its successor and
    // RemoveItemByIndex would take the wrong one.
    if (!removed && (record->GetProperty("Content") == "CipherDiskFiltered" ||
                     record->GetProperty("Content Hint") == "CipherDiskFiltered")) {
      drives.RemoveItemByIndex(p);
      removed = true;
    }
    Thread::Yield();
    if (!removed) ++p;
  }
}

void gDriveBuildDriveListClass::EndCheck() {
  if (Drives().GetItemCount() != -1) return;
  // Devices came or went while the list was built: what it missed is
  // looked for again at the poller's next tick, not reported as missing.
  if (!RunCommand("ls " + Str_EscapeChars(DeviceDirectory()) + "disk*").equalsExactly(listingAtStart_)) {
    // No field count is ever -1, so the arbiter's next comparison finds a difference and asks for
    // a build.
    gDriveOldDriveCount = -1;
    return;
  }
  noDevicesFound_ = true;
}
