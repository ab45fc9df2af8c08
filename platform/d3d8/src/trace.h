// The recording layer: builds one line per call and hands it to the sinks.
#ifndef VOK_D3D8_TRACE_INTERNAL_H
#define VOK_D3D8_TRACE_INTERNAL_H

#include <d3d8.h>

#include <atomic>
#include <string>

#include "trace_names.h"

namespace vokd3d8::trace {

extern std::atomic<bool> gActive;

// True while a file or a callback receives lines; cheap enough for every call.
inline bool On() { return gActive.load(std::memory_order_relaxed); }

// Opens VOK_D3D8_TRACE when set and no file is open yet.
void OpenFromEnvironment();

void Emit(const std::string& line);

// Flushes the trace file (at Present and when objects go away).
void Flush();

// A name for a new object of a kind: "texture#3".
std::string NewObjectName(const char* kind);

// Builds "object.Method(a, b) = result -> out".
class Line {
 public:
  Line(const std::string* object, const char* method) {
    if (object) {
      text_ = *object;
      text_ += '.';
    }
    text_ += method;
    text_ += '(';
  }
  Line& Arg(const std::string& value) {
    if (args_++) text_ += ", ";
    text_ += value;
    return *this;
  }
  void Result(HRESULT hr, const std::string& out = std::string()) { Finish(names::Result(hr), out); }
  void Count(ULONG n, const std::string& out = std::string()) { Finish(std::to_string(n), out); }
  void Void() { Finish("void", std::string()); }
  void Value(const std::string& value) { Finish(value, std::string()); }

 private:
  void Finish(const std::string& result, const std::string& out) {
    text_ += ") = ";
    text_ += result;
    if (!out.empty()) {
      text_ += " -> ";
      text_ += out;
    }
    Emit(text_);
  }
  std::string text_;
  int args_ = 0;
};

}  // namespace vokd3d8::trace

#endif  // VOK_D3D8_TRACE_INTERNAL_H
