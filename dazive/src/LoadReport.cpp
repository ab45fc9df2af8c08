// Collects the problems of one load with their places in the file.
#include "LoadReport.h"

namespace dazive {

void LoadReport::Add(int code, SourcePos pos, const std::string& message) {
  if (Full()) return;
  std::string text = fileName_;
  if (pos.line > 0) {
    text += ':' + std::to_string(pos.line) + ':' + std::to_string(pos.column);
  }
  text += ": " + message;
  problems_.push_back(Problem{code, std::move(text)});
}

}  // namespace dazive
