#pragma once

#include <optional>

#include "tools/voidchart/Device.h"
#include "tools/voidchart/FreeMap.h"

// FAT12, FAT16 and FAT32: the free clusters of the (active) first FAT.
// nullopt when the boot sector is not a FAT boot sector; VolumeError when it
// is one but the volume does not add up.
std::optional<FreeMap> ReadFatMap(const ReadOnlyDevice& device);
