// character_check.h - what vokcheck finds in a character: the character file
// through the character library, each part mesh and texture through D3DX on
// an in-memory device, loaded as the viewer loads them, and the character
// posed and projected through the viewer's camera. The program prints the
// result as text or JSON.
#ifndef VOK_TOOLS_VOKCHECK_CHARACTER_CHECK_H
#define VOK_TOOLS_VOKCHECK_CHARACTER_CHECK_H

#include <optional>
#include <string>
#include <vector>

namespace vokcheck {

// The viewer's client area and camera.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 500;
constexpr int kCameraElevation = 25;
constexpr int kCameraAzimuth = 200;
constexpr int kCameraDistance = 380;

struct Problem {
  bool error = false;  // the viewer refuses the character; else a warning
  std::string kind;    // a short stable name for tools, e.g. "winding"
  int part = -1;       // the part it is about, or -1
  std::string message;
};

struct TextureCheck {
  std::string name;      // as the .x file writes it (UTF-8)
  std::string lookedUp;  // the folder prefix of the part path + the name
  bool found = false;
  bool loaded = false;
  unsigned width = 0, height = 0;
  std::string reason;  // why it did not load
};

struct MaterialCheck {
  float diffuse[4] = {0, 0, 0, 0};
  std::optional<TextureCheck> texture;
};

struct PartCheck {
  std::string path;  // UTF-8
  bool present = false;
  bool loaded = false;
  std::string reason;  // why the mesh did not load
  unsigned fileFvf = 0, vertices = 0, faces = 0;
  std::vector<MaterialCheck> materials;
};

struct MotionCheck {
  std::string name;
  unsigned frames = 0, fewestKeys = 0, mostKeys = 0;
};

// Where the shown motion's frames fall on screen, in pixels of the window.
struct ScreenBox {
  std::string motion;  // the motion measured (UTF-8)
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct CharacterCheck {
  std::string file;
  bool libraryLoads = false;
  int libraryCode = 0;
  unsigned cullMode = 0, rightHanded = 0, extraFlag = 0;
  std::vector<PartCheck> parts;
  std::vector<MotionCheck> motions;
  std::optional<ScreenBox> screen;
  std::vector<Problem> problems;

  bool ViewerLoads() const;
  bool HasWarnings() const;
};

// Checks the character file at `path`; part files are opened relative to the
// working directory, as the viewer opens them.
CharacterCheck CheckCharacter(const char* path);

// Code page 932 text as UTF-8; bytes that do not convert are shown as \xNN.
std::string ToUtf8(const char* cp932);

}  // namespace vokcheck

#endif  // VOK_TOOLS_VOKCHECK_CHARACTER_CHECK_H
