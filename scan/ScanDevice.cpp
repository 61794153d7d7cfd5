#include "scan/ScanDevice.h"

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "core/ToolLine.h"

namespace {

// A mounted HFS volume is read in its allocation blocks whatever the device's
// own block size.
const String kHFSBlockSize = "4096";

bool IsCDIcon(const String& icon) { return icon == "CD-R.icns" || icon == "CD-RW.icns" || icon == "CD.icns"; }

}  // namespace

ScanDevice DescribeScanDevice(const String& bsdName, const gTypeValueClass& record, const ScanDeviceAnswers& answers) {
  using gKestrelmoorGlobals1::Str_Hyphenate;
  const String salvage = gKestrelmoorLanguageStrings::kCaption_Salvage();
  const String driveTitle = record.GetProperty("Drive Title");

  ScanDevice device;
  device.name = bsdName;
  device.sizeText = record.GetProperty("Size");
  device.size = ToolLine::Number(ToolLine::View(device.sizeText.trim()));
  device.blockSize = record.GetProperty("Preferred Block Size");
  if (answers.hasHFS && record.GetProperty("Mounted") == "true") device.blockSize = kHFSBlockSize;
  device.freeSpaceScan = answers.volumeFormat == "msdos" || answers.volumeFormat == "applehfs";
  if (answers.hasVolume)
    device.mediaKind = "disk";
  else
    device.mediaKind = IsCDIcon(record.GetProperty("IOMediaIcon")) ? "CD " : "disk ";
  // The device closes the title, so that windows on a disk and on its
  // partitions, or on two disks of one model, can be told apart.
  const String deviceNode = "/dev/" + bsdName;
  device.constructedTitle = Str_Hyphenate(Str_Hyphenate(salvage, driveTitle), deviceNode);
  device.title = Str_Hyphenate(Str_Hyphenate(salvage, answers.hasVolume ? answers.volumeName : driveTitle), deviceNode);
  return device;
}
