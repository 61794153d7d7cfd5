#pragma once

#include <optional>

#include "tools/voidchart/Device.h"
#include "tools/voidchart/FreeMap.h"

// HFS+ and HFSX, bare or embedded in an HFS wrapper: the clear bits of the
// allocation file. nullopt when there is no HFS+ volume header; VolumeError
// when there is one but the volume does not add up.
//
// What is read: the volume header (or the wrapper's master directory block
// that locates it), and the allocation file through the extents in the
// volume header, continued from the extents overflow file when it has more
// than eight.
std::optional<FreeMap> ReadHfsPlusMap(const ReadOnlyDevice& device);
