// Storing a parsed character in the record when any one allocation fails:
// nothing may stay allocated, and the record must hold no character.
#include <dazive_layout.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "CharacterData.h"
#include "RecordStore.h"

namespace {

// Counts live blocks and fails the allocation numbered failAt (0-based).
struct CountingAllocator {
  // The default -1 matches no call number, because calls starts at 0 and only grows, so an
  // allocator left as it is fails nothing on purpose.
  int failAt = -1;
  int calls = 0;
  std::set<void*> live;

  static void* Zeroed(size_t count, size_t size, void* context) {
    auto* self = static_cast<CountingAllocator*>(context);
    // The number is compared before it goes up, and a failed call is counted too: failAt 0 fails
    // the first call. Later calls succeed again, so blocks taken after the failure also show up in
    // live.
    if (self->calls++ == self->failAt) return nullptr;
    void* block = std::calloc(count, size);
    if (block) self->live.insert(block);
    return block;
  }
  static void Release(void* block, void* context) {
    auto* self = static_cast<CountingAllocator*>(context);
    // Null must leave before the check below, since it is not in live and would be reported as a
    // foreign block.
    if (!block) return;
    // A second release of the same block fails here as well, because the first one took it out of
    // the set.
    EXPECT_EQ(self->live.erase(block), 1u) << "freed a block it never gave out";
    std::free(block);
  }
  // The result points back to this object, which must stay in place for as long as the result is
  // used.
  dazive::Allocator Get() { return dazive::Allocator{Zeroed, Release, this}; }
};

dazive::CharacterData TwoMotions() {
  dazive::CharacterData data;
  data.cullMode = 2;
  data.partPaths = {"parts\\a.x", "parts\\b.x"};
  VokKey key;
  std::memset(&key, 0, sizeof key);
  key.part = 1;
  key.keyScale = {1, 1, 1};
  data.motions.resize(2);
  data.motions[0].name = "idle";
  // The middle frame has no keys and so takes no key array; the frames around it show that an
  // empty one does not shift its neighbours.
  data.motions[0].frames = {{key}, {}, {key, key}};
  data.motions[1].name = "walk";
  data.motions[1].frames = {{key, key, key}};
  return data;
}

TEST(RecordStore, EveryFailedAllocationLeavesNothingAllocatedAndNoCharacter) {
  // Parts, motions, two frame arrays and three key arrays: seven allocations.
  CountingAllocator full;
  VokObject object;
  // The non-zero fill stands for stale memory: a store that relied on old contents would meet
  // 0xC3C3... pointers.
  std::memset(static_cast<void*>(&object), 0xC3, sizeof object);
  ASSERT_TRUE(dazive::StoreCharacter(TwoMotions(), &object, full.Get()));
  EXPECT_EQ(full.calls, 7);
  EXPECT_EQ(full.live.size(), 7u);
  EXPECT_EQ(object.motions[0].frames[2].keyCount, 2);
  EXPECT_EQ(object.motions[0].frames[1].keys, nullptr);
  dazive::FreeCharacter(&object, full.Get());
  EXPECT_TRUE(full.live.empty());

  // full.calls is still 7 here, as freeing does not count, so failAt runs from 0 to 6 and hits
  // each allocation of a full store once.
  for (int failAt = 0; failAt < full.calls; ++failAt) {
    CountingAllocator failing;
    failing.failAt = failAt;
    std::memset(static_cast<void*>(&object), 0xC3, sizeof object);
    EXPECT_FALSE(dazive::StoreCharacter(TwoMotions(), &object, failing.Get())) << failAt;
    EXPECT_TRUE(failing.live.empty()) << "allocation " << failAt << " failed and blocks stayed";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
    for (size_t i = 0; i < sizeof object; ++i) {
      // Two rules in one: the bytes before DAZIVE_VIEWER_OFFSET must be zero, and those from there
      // on must keep the fill, since a failed store may not touch them.
      ASSERT_EQ(bytes[i], i < DAZIVE_VIEWER_OFFSET ? 0 : 0xC3) << "byte " << i << " after failure " << failAt;
    }
  }
}

TEST(RecordStore, FreeCharacterOnAnEmptyRecordFreesNothing) {
  CountingAllocator counting;
  VokObject object;
  std::memset(static_cast<void*>(&object), 0, sizeof object);
  dazive::FreeCharacter(&object, counting.Get());
  // The second call checks that freeing can be repeated. A non-null pointer handed to Release
  // would fail its check, because live is empty.
  dazive::FreeCharacter(&object, counting.Get());
  EXPECT_EQ(counting.calls, 0);
}

}  // namespace
