// LoadReport.h - the problems one load found: each with its code and a text
// that names the file, line and column. The first problem decides the code
// that the load returns; the rest help an author fix a file in one pass.
#ifndef DAZIVE_LOAD_REPORT_H
#define DAZIVE_LOAD_REPORT_H

#include <string>
#include <vector>

namespace dazive {

// A place in the character file: 1-based line and byte column; 0 for none.
struct SourcePos {
  int line = 0;
  int column = 0;
};

struct Problem {
  int code = 0;
  std::string text;  // "file:line:column: message", or "file: message"
};

class LoadReport {
 public:
  // After this many problems a load stops looking for more.
  static constexpr size_t kMaxProblems = 20;

  explicit LoadReport(std::string fileName) : fileName_(std::move(fileName)) {}

  void Add(int code, SourcePos pos, const std::string& message);
  void AddFileProblem(int code, const std::string& message) { Add(code, SourcePos{}, message); }

  bool Full() const { return problems_.size() >= kMaxProblems; }
  bool Empty() const { return problems_.empty(); }
  int FirstCode() const { return problems_.empty() ? 0 : problems_.front().code; }
  const std::vector<Problem>& Problems() const { return problems_; }
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::vector<Problem> problems_;
};

}  // namespace dazive

#endif  // DAZIVE_LOAD_REPORT_H
