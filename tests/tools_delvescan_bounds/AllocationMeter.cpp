/*
 * Routes the global operator new and delete through Take() and Give(), which keep a running total
 * in gHeld. An armed meter adds a cap and a peak, both measured from the total at its
 * construction. Meters share these globals, so use one at a time.
 */
#include "tests/tools_delvescan_bounds/AllocationMeter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<uint64_t> gHeld{0}, gPeak{0}, gBase{0}, gCap{0};
std::atomic<bool> gArmed{false};

void* Take(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // The usable size can exceed n; Give() subtracts the same figure without being told n.
  uint64_t held = gHeld += malloc_usable_size(p);
  if (gArmed) {
    if (held > gBase + gCap) {
      gHeld -= malloc_usable_size(p);
      std::free(p);
      throw std::bad_alloc();
    }
    uint64_t peak = gPeak;
    // A failed exchange reloads peak, so a higher value from another thread stays.
    while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
    }
  }
  return p;
}

void Give(void* p) {
  if (!p) return;
  gHeld -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return Take(n); }
void* operator new[](size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }

AllocationMeter::AllocationMeter(uint64_t cap) {
  gBase = gHeld.load();
  gPeak = gBase.load();
  gCap = cap;
  gArmed = true;
}

AllocationMeter::~AllocationMeter() { gArmed = false; }

uint64_t AllocationMeter::peak() const { return gPeak - gBase; }
