#pragma once

#include <cstdint>

#include "core/TypeValueClass.h"
#include "platform/String.h"

// What the scan window takes from its device when it is made: the facts the
// scan's argument lines carry, the scan areas it offers and its title.
// Worked out from the device's record and the system's answers about it, so
// that every combination can be tried on made-up records.

// The system's answers about the device, asked once when the window is made.
struct ScanDeviceAnswers {
  String volumeFormat;     // "msdos", "applehfs", "ntfs" or ""
  bool hasHFS = false;     // a record of the device shows an HFS partition or volume
  bool hasVolume = false;  // a mounted volume has the device's BSD name
  String volumeName;       // that volume's name
};

struct ScanDevice {
  String name;        // the BSD name, such as disk1s2
  uint64_t size = 0;  // bytes
  String sizeText;    // the record's "Size" as it stands, passed after -t
  String blockSize;   // bytes per block as decimal text, passed after -b
  // The media kind passed after -e: "disk" for a mounted volume, otherwise
  // "CD " for a CD and "disk " for anything else (both with their blank).
  String mediaKind;
  bool freeSpaceScan = false;  // a free-space map can be read: both areas offered, free space chosen
  String constructedTitle;     // from the record's title
  String title;                // the title the window keeps once open
};

ScanDevice DescribeScanDevice(const String& bsdName, const gTypeValueClass& record, const ScanDeviceAnswers& answers);
