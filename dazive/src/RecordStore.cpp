// The record's arrays: part paths, motions, frames and keys, each a plain
// zero-filled block. The library half is built in a local copy and copied
// over the record's first bytes only at the end, so a failure leaves the
// record as ObjectInit left it and the viewer's half is never written.
#include "RecordStore.h"

#include <dazive_layout.h>

#include <cstdlib>
#include <cstring>

namespace dazive {

namespace {

void* SystemZeroed(size_t count, size_t size, void*) { return std::calloc(count, size); }
void SystemRelease(void* block, void*) { std::free(block); }

// Frees the arrays of a library half; the counts say how far they were filled.
void FreeArrays(const VokObject& half, const Allocator& allocator) {
  if (half.motions) {
    for (size_t m = 0; m < half.motionCount; ++m) {
      VokMotion& motion = half.motions[m];
      if (!motion.frames) continue;
      for (size_t f = 0; f < motion.frameCount; ++f) allocator.release(motion.frames[f].keys, allocator.context);
      allocator.release(motion.frames, allocator.context);
    }
  }
  allocator.release(half.motions, allocator.context);
  allocator.release(half.partFiles, allocator.context);
}

// Fills half from data; on failure half's counts cover what was allocated.
bool Fill(CharacterData& data, VokObject& half, const Allocator& allocator) {
  half.cullMode = data.cullMode;
  half.rightHanded = data.rightHanded;
  half.extraFlag = data.extraFlag;
  if (!data.partPaths.empty()) {
    half.partFiles = static_cast<VokPartFile*>(
        allocator.zeroed(data.partPaths.size(), sizeof(VokPartFile), allocator.context));
    if (!half.partFiles) return false;
    half.partCount = static_cast<uint16_t>(data.partPaths.size());
    for (size_t p = 0; p < data.partPaths.size(); ++p) {
      std::memcpy(half.partFiles[p].path, data.partPaths[p].data(), data.partPaths[p].size());
    }
  }
  if (data.motions.empty()) return true;
  half.motions = static_cast<VokMotion*>(allocator.zeroed(data.motions.size(), sizeof(VokMotion), allocator.context));
  if (!half.motions) return false;
  half.motionCount = static_cast<uint16_t>(data.motions.size());
  for (size_t m = 0; m < data.motions.size(); ++m) {
    MotionData& source = data.motions[m];
    VokMotion& motion = half.motions[m];
    std::memcpy(motion.name, source.name.data(), source.name.size());
    if (source.frames.empty()) continue;
    motion.frames = static_cast<VokFrame*>(allocator.zeroed(source.frames.size(), sizeof(VokFrame), allocator.context));
    if (!motion.frames) return false;
    motion.frameCount = static_cast<uint16_t>(source.frames.size());
    for (size_t f = 0; f < source.frames.size(); ++f) {
      const std::vector<VokKey>& keys = source.frames[f];
      if (keys.empty()) continue;
      VokFrame& frame = motion.frames[f];
      frame.keys = static_cast<VokKey*>(allocator.zeroed(keys.size(), sizeof(VokKey), allocator.context));
      if (!frame.keys) return false;
      frame.keyCount = static_cast<uint16_t>(keys.size());
      std::memcpy(frame.keys, keys.data(), keys.size() * sizeof(VokKey));
    }
    std::vector<std::vector<VokKey>>().swap(source.frames);
  }
  return true;
}

}  // namespace

const Allocator& SystemAllocator() {
  static const Allocator system{SystemZeroed, SystemRelease, nullptr};
  return system;
}

void ClearLibraryHalf(VokObject* object) { std::memset(static_cast<void*>(object), 0, DAZIVE_VIEWER_OFFSET); }

bool StoreCharacter(CharacterData&& data, VokObject* object, const Allocator& allocator) {
  VokObject half;
  std::memset(static_cast<void*>(&half), 0, sizeof half);
  if (!Fill(data, half, allocator)) {
    FreeArrays(half, allocator);
    ClearLibraryHalf(object);
    return false;
  }
  std::memcpy(static_cast<void*>(object), &half, DAZIVE_VIEWER_OFFSET);
  return true;
}

void FreeCharacter(VokObject* object, const Allocator& allocator) {
  VokObject half;
  std::memcpy(static_cast<void*>(&half), object, DAZIVE_VIEWER_OFFSET);
  FreeArrays(half, allocator);
  ClearLibraryHalf(object);
}

}  // namespace dazive
