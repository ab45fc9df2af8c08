// Selecting a motion by name and stepping its frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SampleApp.h"

namespace {

const char kWalk[] = "\x95\xE0\x82\xAD";  // the code-page-932 bytes of the walk's name

struct Character {
  std::vector<VokMotion> motions;
  VokObject object{};

  void Add(const char* name, uint16_t frames) {
    VokMotion m{};
    m.frameCount = frames;
    std::strncpy(m.name, name, sizeof m.name - 1);
    motions.push_back(m);
    object.motions = motions.data();
    object.motionCount = static_cast<uint16_t>(motions.size());
  }
};

TEST(SelectMotion, FindsTheFirstExactMatch) {
  Character c;
  c.Add("idle", 4);
  c.Add(kWalk, 32);
  c.Add(kWalk, 8);
  c.object.frame = 5;
  c.object.motionAux = 9;
  CSampleApp app;
  ASSERT_TRUE(app.SelectMotion(&c.object, kWalk));
  EXPECT_EQ(c.object.motionIndex, 1);
  EXPECT_EQ(c.object.motionFrames, 32);
  EXPECT_EQ(c.object.frame, 0);
  EXPECT_EQ(c.object.motionAux, 0);
  EXPECT_EQ(c.object.active, 1);
}

TEST(SelectMotion, NearMissesDoNotMatchAndLeavePlaybackFieldsAlone) {
  const char* const misses[] = {"idl", "idle ", "IDLE", "", "\x95\xE0"};
  for (const char* name : misses) {
    Character c;
    c.Add("idle", 4);
    c.object.active = 1;
    c.object.motionIndex = 3;
    c.object.frame = 2;
    c.object.motionFrames = 11;
    c.object.motionAux = 5;
    CSampleApp app;
    EXPECT_FALSE(app.SelectMotion(&c.object, name)) << name;
    EXPECT_EQ(c.object.active, 0);
    EXPECT_EQ(c.object.motionIndex, 3);
    EXPECT_EQ(c.object.frame, 2);
    EXPECT_EQ(c.object.motionFrames, 11);
    EXPECT_EQ(c.object.motionAux, 5);
  }
}

TEST(SelectMotion, NoMotionsFindsNothing) {
  VokObject object{};
  object.active = 1;
  CSampleApp app;
  EXPECT_FALSE(app.SelectMotion(&object, kWalk));
  EXPECT_EQ(object.active, 0);
}

TEST(SelectMotion, NeverReadsPastANameWithoutTerminator) {
  // The motion sits at the end of a heap block, so a read past the name's
  // field would leave it (AddressSanitizer reports that).
  std::vector<unsigned char> block(sizeof(VokMotion));
  auto* motion = reinterpret_cast<VokMotion*>(block.data());
  std::memset(motion->name, 'a', sizeof motion->name);
  motion->frameCount = 1;
  VokObject object{};
  object.motions = motion;
  object.motionCount = 1;
  std::string longName(200, 'a');
  CSampleApp app;
  EXPECT_FALSE(app.SelectMotion(&object, longName.c_str()));
  EXPECT_FALSE(app.SelectMotion(&object, std::string(82, 'a').c_str()));
  // 81 bytes and a NUL is the longest name that fits, and it matches.
  motion->name[81] = '\0';
  EXPECT_TRUE(app.SelectMotion(&object, std::string(81, 'a').c_str()));
}

TEST(AdvanceFrame, WrapsAtTheEndOfTheMotion) {
  const struct {
    uint16_t frames;
    std::vector<int> expected;
  } cases[] = {{3, {1, 2, 0, 1, 2}}, {1, {0, 0, 0}}, {0, {0, 0}}};
  for (const auto& tc : cases) {
    Character c;
    c.Add("m", tc.frames);
    CSampleApp app;
    ASSERT_TRUE(app.SelectMotion(&c.object, "m"));
    for (int want : tc.expected) {
      app.AdvanceFrame(&c.object);
      EXPECT_EQ(c.object.frame, want) << "frames " << tc.frames;
    }
  }
}

TEST(AdvanceFrame, GuardsLeaveTheRecordUnchanged) {
  CSampleApp app;
  // Stopped playback.
  Character stopped;
  stopped.Add("m", 5);
  app.AdvanceFrame(&stopped.object);
  EXPECT_EQ(stopped.object.frame, 0);
  // Active, but no motions at all.
  VokObject empty{};
  empty.active = 1;
  empty.frame = 3;
  app.AdvanceFrame(&empty);
  EXPECT_EQ(empty.frame, 3);
  // Active, with an index outside the list.
  Character outside;
  outside.Add("m", 5);
  outside.object.active = 1;
  outside.object.motionIndex = 1;
  outside.object.frame = 2;
  app.AdvanceFrame(&outside.object);
  EXPECT_EQ(outside.object.frame, 2);
}

}  // namespace
