// vokcheck, run as an author runs it: in the folder of the character, on
// the sample, on broken files and on small characters that each load but
// would not show as their author means.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "vok_version.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolRun Vokcheck(const std::filesystem::path& folder, const std::string& arguments) {
  const std::filesystem::path errors =
      std::filesystem::temp_directory_path() / ("vokcheck_err_" + std::to_string(::getpid()));
  const std::string command =
      "cd \"" + folder.string() + "\" && \"" + VOKCHECK_PATH + "\" " + arguments + " 2>\"" + errors.string() + "\"";
  ToolRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = ReadAll(errors);
  std::filesystem::remove(errors);
  return run;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The "kind" of every problem in a --json answer, in order.
std::vector<std::string> Kinds(const std::string& json) {
  std::vector<std::string> kinds;
  const std::string key = "\"kind\": \"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const size_t start = at + key.size();
    kinds.push_back(json.substr(start, json.find('"', start) - start));
  }
  return kinds;
}

// A number that follows `key` in a text, or -1.
double NumberAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::stod(text.substr(at + key.size()));
}

const std::string kWalk = "\x95\xE0\x82\xAD";  // 歩く in code page 932

// A cube of half size `h` centred on its pivot, each side a quad wound
// clockwise seen from outside (the front of the left-handed convention),
// or counter-clockwise with `reversed`. `materials` is the material list
// (empty: none at all). Texture coordinates are there so a texture can show.
std::string CubeX(double h, bool reversed, const std::string& materials) {
  static const int kSides[6][4] = {{2, 3, 1, 0}, {7, 6, 4, 5}, {6, 2, 0, 4}, {3, 7, 5, 1}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  std::string x = "xof 0303txt 0032\nMesh cube {\n 8;\n";
  for (int i = 0; i < 8; ++i) {
    x += " " + std::to_string(i & 1 ? h : -h) + ";" + std::to_string(i & 2 ? h : -h) + ";" +
         std::to_string(i & 4 ? h : -h) + (i == 7 ? ";;\n" : ";,\n");
  }
  x += " 6;\n";
  for (int s = 0; s < 6; ++s) {
    const int* q = kSides[s];
    x += reversed ? " 4;" + std::to_string(q[3]) + "," + std::to_string(q[2]) + "," + std::to_string(q[1]) + "," +
                        std::to_string(q[0])
                  : " 4;" + std::to_string(q[0]) + "," + std::to_string(q[1]) + "," + std::to_string(q[2]) + "," +
                        std::to_string(q[3]);
    x += s == 5 ? ";;\n" : ";,\n";
  }
  if (!materials.empty()) x += " MeshMaterialList { 1; 6; 0,0,0,0,0,0;; " + materials + " }\n";
  x += " MeshTextureCoords { 8; 0;0;, 1;0;, 0;1;, 1;1;, 0;0;, 1;0;, 0;1;, 1;1;; }\n}\n";
  return x;
}

// A one-sided square panel in the x-y plane, its front (clockwise) facing -z.
std::string PanelX(double h) {
  const std::string a = std::to_string(h), b = std::to_string(-h);
  return "xof 0303txt 0032\nMesh panel {\n 4;\n " + b + ";" + b + ";0;,\n " + a + ";" + b + ";0;,\n " + b + ";" + a +
         ";0;,\n " + a + ";" + a +
         ";0;;\n 1;\n 4;2,3,1,0;;\n"
         " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";
}

// The cube with a red colour on every vertex.
std::string WithVertexColors(std::string x) {
  std::string colors = " MeshVertexColors { 8;";
  for (int i = 0; i < 8; ++i) colors += " " + std::to_string(i) + ";1;0;0;1;" + (i == 7 ? ";;" : ";,");
  x.insert(x.find(" MeshTextureCoords"), colors + " }\n");
  return x;
}

std::string Opaque(const std::string& texture = "") {
  return "Material { 0.8;0.8;0.8;1;; 10; 0;0;0;; 0;0;0;; " +
         (texture.empty() ? std::string() : "TextureFilename { \"" + texture + "\"; } ") + "}";
}

// The cube with its front side opaque and the other five of alpha 0.
std::string FrontOnlyCube() {
  std::string x = CubeX(40, false, Opaque() + " Material { 0.8;0.8;0.8;0;; 10; 0;0;0;; 0;0;0;; }");
  const std::string one = "{ 1; 6; 0,0,0,0,0,0;;";
  x.replace(x.find(one), one.size(), "{ 2; 6; 0,1,1,1,1,1;;");
  return x;
}

// A 1x1 24-bit BMP.
std::string TinyBmp() {
  const unsigned char bytes[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0,    0,    0, 1, 0,
                                 0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0,    0,    0, 0, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0x80, 0xFF, 0};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A character file: flags, the parts, and the motion "歩く" of one frame
// that poses every part with `keyFields`.
std::string Character(const std::string& flags, const std::vector<std::string>& parts,
                      const std::string& keyFields = "") {
  std::string text = "vok 1\n" + flags + "\nextra-flag 0\n";
  for (const std::string& p : parts) text += "part \"" + p + "\"\n";
  text += "motion \"" + kWalk + "\"\nframe\n";
  for (size_t i = 0; i < parts.size(); ++i) text += "key " + std::to_string(i) + " " + keyFields + "\n";
  return text + "end\n";
}

const std::string kLeftCcw = "cull-mode ccw\nright-handed no";

class VokcheckTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vokcheck_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "parts");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::filesystem::path dir_;
};

TEST_F(VokcheckTool, TheSampleLoadsAndOnlyItsInsideOutLimbsAreReported) {
  const ToolRun run = Vokcheck(std::filesystem::path(VOK_SOURCE_DIR) / "assets", "VokSmpl.vok");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("VokSmpl.vok: loads"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("cull-mode 2 (counter-clockwise)"), std::string::npos) << run.output;
  EXPECT_EQ(Count(run.output, " present\n"), 13u) << run.output;
  EXPECT_EQ(run.output.find("MISSING"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"歩く\"  48 frames, 13 to 13 keys per frame"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("material 0: diffuse 1 1 1 1, texture parts\\face.png (128x64)"), std::string::npos)
      << run.output;
  // The generator turns the limbs' outlines from the top down, the other
  // parts' from the bottom up: the arms, thighs and shins are wound
  // counter-clockwise seen from outside and show their inner sides.
  const ToolRun json = Vokcheck(std::filesystem::path(VOK_SOURCE_DIR) / "assets", "--json VokSmpl.vok");
  EXPECT_EQ(Kinds(json.output), std::vector<std::string>(8, "winding")) << json.output;
  for (const int part : {3, 4, 5, 6, 7, 8, 10, 11})
    EXPECT_NE(json.output.find("\"part\": " + std::to_string(part) + ","), std::string::npos) << part;
}

TEST_F(VokcheckTool, ABrokenFileListsEveryErrorWithItsPlace) {
  Write("bad.vok", "vok 1\ncull-mode 9x\nright-handed no\nextra-flag 0\npart \"a.x\"\nmotion \"m\"\nframe\nkey 4\n");
  const ToolRun run = Vokcheck(dir_, "bad.vok");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("does not load (code 3)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("error: bad.vok:2:11: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("error: bad.vok:8:5: key names part 4"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("error: bad.vok:9:1: "), std::string::npos) << run.output;
}

// The viewer refuses the whole character when one part mesh does not load,
// so a missing or broken part file fails the check even without --strict.
TEST_F(VokcheckTool, AMissingOrBrokenPartFileFailsTheCheck) {
  Write("parts/body.x", CubeX(20, false, Opaque()));
  Write("parts/here.x", "xof 0303txt 0032\n");
  // Cut off inside the face list.
  Write("parts/head.x", CubeX(10, false, Opaque()).substr(0, 120));
  const struct {
    const char* part;
    const char* status;
    const char* kind;
  } cases[] = {
      {"parts\\gone.x", "MISSING", "part-missing"},
      {"parts\\here.x", "BROKEN", "mesh"},
      {"parts\\head.x", "BROKEN", "mesh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    Write("c.vok", Character(kLeftCcw, {"parts\\body.x", c.part}));
    const ToolRun plain = Vokcheck(dir_, "c.vok");
    EXPECT_EQ(plain.exitCode, 1) << plain.output;
    EXPECT_NE(plain.output.find("c.vok: does not load"), std::string::npos) << plain.output;
    EXPECT_EQ(Count(plain.output, " present\n"), 1u) << plain.output;
    EXPECT_NE(plain.output.find(std::string(c.part) + " "), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find(c.status), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("error: part 1 \"" + std::string(c.part) + "\" does not load: "), std::string::npos)
        << plain.output;
    const ToolRun json = Vokcheck(dir_, "--json --strict c.vok");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(Kinds(json.output), std::vector<std::string>{c.kind}) << json.output;
    EXPECT_NE(json.output.find("\"loads\": false"), std::string::npos) << json.output;
  }
}

// Characters that load and would not show as meant, each beside a twin
// that differs in one thing and shows; the kinds reported must be exactly
// those listed.
TEST_F(VokcheckTool, EachWarningOnACharacterThatLoadsButDoesNotShowAsMeant) {
  const std::string bmp = TinyBmp();
  const struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string character;
    std::vector<std::string> kinds;
    const char* message;  // a piece of the first warning
  } cases[] = {
      // Winding, judged from the camera: at azimuth 200 it looks at the
      // -z side, so a panel facing -z shows and the same panel turned
      // half round, or seen through a right-handed view, shows its back.
      {"panel facing the camera", {{"parts/p.x", PanelX(40)}}, Character(kLeftCcw, {"parts\\p.x"}), {}, ""},
      {"panel turned away",
       {{"parts/p.x", PanelX(40)}},
       Character(kLeftCcw, {"parts\\p.x"}, "turn 0 180 0"),
       {"winding"},
       "100% of what the camera sees of it is wound counter-clockwise"},
      {"panel under cull-mode cw",
       {{"parts/p.x", PanelX(40)}},
       Character("cull-mode cw\nright-handed no", {"parts\\p.x"}),
       {"winding"},
       "wound clockwise on screen, and cull-mode 1 culls clockwise"},
      {"panel in a right-handed view",
       {{"parts/p.x", PanelX(40)}},
       Character("cull-mode ccw\nright-handed yes", {"parts\\p.x"}),
       {"winding"},
       "inside out or not at all"},
      {"panel, right-handed keep (left-handed at start-up)",
       {{"parts/p.x", PanelX(40)}},
       Character("cull-mode ccw\nright-handed keep", {"parts\\p.x"}),
       {},
       ""},
      {"cube wound counter-clockwise",
       {{"parts/c.x", CubeX(40, true, Opaque())}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"winding"},
       "100% of what the camera sees"},
      {"the same cube without culling",
       {{"parts/c.x", CubeX(40, true, Opaque())}},
       Character("cull-mode none\nright-handed no", {"parts\\c.x"}),
       {},
       ""},
      {"the same cube, cull-mode keep (none at start-up)",
       {{"parts/c.x", CubeX(40, true, Opaque())}},
       Character("cull-mode keep\nright-handed no", {"parts\\c.x"}),
       {},
       ""},
      // Alpha: the keys' diffuse alpha adds to the material's.
      {"no material list",
       {{"parts/c.x", CubeX(40, false, "")}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"invisible"},
       "grey default material of alpha 0"},
      {"no material list, keys add alpha 1",
       {{"parts/c.x", CubeX(40, false, "")}},
       Character(kLeftCcw, {"parts\\c.x"}, "diffuse 0 0 0 1"),
       {},
       ""},
      {"opaque material, keys take alpha 1 away",
       {{"parts/c.x", CubeX(40, false, Opaque())}},
       Character(kLeftCcw, {"parts\\c.x"}, "diffuse 0 0 0 -1"),
       {"invisible"},
       "invisible: diffuse alpha 1"},
      {"one of two materials at alpha 0",
       {{"parts/c.x", FrontOnlyCube()}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"invisible"},
       "1 of its 2 materials are invisible: diffuse alpha 0"},
      // Textures: looked up from the part path up to its last backslash.
      {"texture beside the mesh",
       {{"parts/c.x", CubeX(40, false, Opaque("t.bmp"))}, {"parts/t.bmp", bmp}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {},
       ""},
      {"texture in the working directory only",
       {{"parts/c.x", CubeX(40, false, Opaque("t.bmp"))}, {"t.bmp", bmp}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"texture"},
       "texture \"t.bmp\" looked up as \"parts\\t.bmp\": no such file"},
      {"slash path, texture beside the mesh",
       {{"parts/c.x", CubeX(40, false, Opaque("t.bmp"))}, {"parts/t.bmp", bmp}},
       Character(kLeftCcw, {"parts/c.x"}),
       {"slash-path", "texture"},
       "textures are looked up from the folder up to the last backslash (the working directory)"},
      {"slash path, texture in the working directory",
       {{"parts/c.x", CubeX(40, false, Opaque("t.bmp"))}, {"t.bmp", bmp}},
       Character(kLeftCcw, {"parts/c.x"}),
       {"slash-path"},
       "has '/'"},
      // Size and place at the viewer's camera.
      {"tiny cube",
       {{"parts/c.x", CubeX(1.5, false, Opaque())}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"size"},
       "px wide in the 640x500 window: at the camera's distance of 380 a height of about 314 model units fills"},
      {"cube off to the side",
       {{"parts/c.x", CubeX(40, false, Opaque())}},
       Character(kLeftCcw, {"parts\\c.x"}, "move 600 0 0"),
       {"off-screen"},
       "outside the 640x500 window"},
      {"cube too big",
       {{"parts/c.x", CubeX(200, false, Opaque())}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"size"},
       "reaches past the edges"},
      {"vertex colours",
       {{"parts/c.x", WithVertexColors(CubeX(40, false, Opaque()))}},
       Character(kLeftCcw, {"parts\\c.x"}),
       {"vertex-colors"},
       "has vertex colours"},
      // Motions.
      {"no walk, an empty motion",
       {{"parts/c.x", CubeX(40, false, Opaque())}},
       "vok 1\n" + kLeftCcw +
           "\nextra-flag 0\npart \"parts\\c.x\"\nmotion \"idle\"\nframe\nkey 0\nend\nmotion "
           "\"none\"\nend\n",
       {"motion-empty", "no-walk"},
       "motion 1 \"none\" has no frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "parts");
    for (const auto& [name, bytes] : c.files) Write(name, bytes);
    Write("c.vok", c.character);
    const ToolRun json = Vokcheck(dir_, "--json c.vok");
    EXPECT_EQ(json.exitCode, 0) << json.output;
    EXPECT_EQ(Kinds(json.output), c.kinds) << json.output;
    const ToolRun strict = Vokcheck(dir_, "--strict c.vok");
    EXPECT_EQ(strict.exitCode, c.kinds.empty() ? 0 : 3) << strict.output;
    EXPECT_NE(strict.output.find(c.message), std::string::npos) << strict.output;
  }
}

TEST_F(VokcheckTool, TheSizeOnScreenFollowsTheCamerasScale) {
  // At distance 380 with a 45-degree field of view the window's 500 rows
  // span 2 * 380 * tan(22.5 degrees), about 315 units, at the origin. Seen
  // from 25 degrees above and turned 20 degrees, a cube of side s shows its
  // front (s cos 25) and its top, a diagonal s * sqrt 2 wide at most,
  // foreshortened by sin 25: about 1.5 s in all, to a few per cent.
  const double pixelsPerUnit = 500 / (2 * 380 * std::tan(22.5 * 3.14159265358979 / 180));
  for (const double half : {1.5, 30.0}) {
    SCOPED_TRACE(half);
    Write("parts/c.x", CubeX(half, false, Opaque()));
    Write("c.vok", Character(kLeftCcw, {"parts\\c.x"}));
    const ToolRun run = Vokcheck(dir_, "--json c.vok");
    const double side = 2 * half;
    const double expected =
        pixelsPerUnit * side *
        (std::cos(25 * 3.14159265358979 / 180) + std::sqrt(2.0) * std::sin(25 * 3.14159265358979 / 180));
    EXPECT_NEAR(NumberAfter(run.output, "\"pixelsTall\": "), expected, 0.1 * expected) << run.output;
  }
}

TEST_F(VokcheckTool, TheExampleCharacterShowsWithoutAWarning) {
  const auto robot = std::filesystem::path(VOK_SOURCE_DIR) / "assets" / "examples" / "robot";
  const ToolRun run = Vokcheck(robot, "--strict VokSmpl.vok");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("problems: 0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("texture parts\\face.png (32x32)"), std::string::npos) << run.output;
  const ToolRun json = Vokcheck(robot, "--json VokSmpl.vok");
  const double tall = NumberAfter(json.output, "\"pixelsTall\": ");
  EXPECT_GE(tall, 200) << json.output;
  EXPECT_LE(tall, 400) << json.output;
}

TEST_F(VokcheckTool, CommandLineConventions) {
  Write("parts/c.x", CubeX(40, false, Opaque()));
  Write("c.vok", Character(kLeftCcw, {"parts\\c.x"}));
  const struct {
    const char* arguments;
    int exitCode;
    const char* output;  // in standard output
    size_t errorLines;   // of standard error
  } cases[] = {
      {"--help", 0, "usage: vokcheck [--strict] [--json] FILE.vok", 0},
      {"-h", 0, "Exit: 0 the viewer loads it", 0},
      {"--version", 0, "vokcheck " VOK_VERSION "\n", 0},
      {"", 2, "", 2},
      {"--strange c.vok", 2, "", 2},
      {"c.vok c.vok", 2, "", 2},
      {"-- c.vok", 0, "c.vok: loads", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = Vokcheck(dir_, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.errors, "\n"), c.errorLines) << run.errors;
    if (c.exitCode == 2) {
      EXPECT_TRUE(run.output.empty()) << run.output;
      EXPECT_NE(run.errors.find("Try 'vokcheck --help'."), std::string::npos) << run.errors;
    }
  }
}

}  // namespace
