// The character record: layout, and the reset that the viewer does.
#include <dazive.h>
#include <dazive_layout.h>
#include <gtest/gtest.h>

#include <cstring>

#include "SampleApp.h"

namespace {

TEST(Record, ResetOnTheBlankRecordSetsDefaultsAndKeepsThePartMeshes) {
  VokObject object;
  // Zeroing everything first means the scale of 1.0 can only come from ResetObject, while frame
  // and active are dirtied below to show that they are cleared.
  std::memset(&object, 0, sizeof object);
  PartMesh sentinel{};
  object.partMeshes = &sentinel;
  object.frame = 7;
  object.active = 1;
  CSampleApp app;
  app.ResetObject(&object);
  EXPECT_EQ(object.partCount, 0);
  EXPECT_EQ(object.motionCount, 0);
  EXPECT_EQ(object.partFiles, nullptr);
  EXPECT_EQ(object.motions, nullptr);
  EXPECT_EQ(object.scale.x, 1.0);
  EXPECT_EQ(object.scale.y, 1.0);
  EXPECT_EQ(object.scale.z, 1.0);
  EXPECT_EQ(object.position.x, 0.0);
  EXPECT_EQ(object.position.z, 0.0);
  EXPECT_EQ(object.rotation.y, 0);
  EXPECT_EQ(object.motionFrames, 0);
  EXPECT_EQ(object.motionIndex, 0);
  EXPECT_EQ(object.frame, 0);
  EXPECT_EQ(object.motionAux, 0);
  EXPECT_EQ(object.active, 0);
  // The reset leaves this pointer as it was and frees nothing behind it, so a record that owns
  // meshes needs them released separately.
  EXPECT_EQ(object.partMeshes, &sentinel);
}

TEST(Record, ViewerHalfStartsBehindTheLibraryPointers) {
  EXPECT_EQ(DAZIVE_VIEWER_OFFSET, static_cast<size_t>(DAZIVE_VIEWER_HALF));
  // The viewer's half begins directly after the motions pointer, so a field or padding inserted
  // between them breaks this sum.
  EXPECT_EQ(offsetof(VokObject, motions) + sizeof(void*), DAZIVE_VIEWER_OFFSET);
}

}  // namespace
