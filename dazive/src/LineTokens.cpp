// Splitting a line into tokens, with the column of each.
#include "LineTokens.h"

#include <cstdio>

namespace dazive {

namespace {

// Cuts one line into tokens in a single scan from left to right, choosing by the byte it stands
// on: blank, '#', double quote or the start of a word. The tokens are views into the caller's
// line, so that text must outlive them. The first fault ends the scan through Fail, and tokens
// found before it stay in the list, so check failed before using them.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

std::string ByteName(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", c);
  return buffer;
}

void Fail(LineSplit& out, size_t index, std::string message) {
  out.failed = true;
  out.failColumn = static_cast<int>(index) + 1;
  out.failMessage = std::move(message);
}

}  // namespace

void SplitLine(std::string_view line, LineSplit& out) {
  out.tokens.clear();
  out.failed = false;
  out.failColumn = 0;
  out.failMessage.clear();
  size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Tested before a token starts, so 64 words followed by blanks or a comment still pass, while
    // a 65th fails at its own column.
    if (!IsBlank(c) && c != '#' && out.tokens.size() == kMaxTokens) {
      return Fail(out, i, "more than " + std::to_string(kMaxTokens) + " words on one line");
    }
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      return;
    } else if (c == '"') {
      const size_t start = i + 1;
      size_t end = start;
      while (end < line.size() && line[end] != '"') {
        const auto b = static_cast<unsigned char>(line[end]);
        if (IsControl(b)) return Fail(out, end, "control character " + ByteName(b) + " inside a quoted text");
        ++end;
      }
      if (end >= line.size()) return Fail(out, i, "quoted text has no closing quote on this line");
      out.tokens.push_back(Token{line.substr(start, end - start), true, static_cast<int>(i) + 1});
      i = end + 1;
      // "a"b fails at the b, but "a"#note passes, since '#' may touch the closing quote.
      if (i < line.size() && !IsBlank(static_cast<unsigned char>(line[i])) && line[i] != '#') {
        return Fail(out, i, "a space must follow a quoted text");
      }
    } else {
      const size_t start = i;
      // '#' also ends a word without a blank before it: ab#c gives the word ab.
      while (i < line.size() && !IsBlank(static_cast<unsigned char>(line[i])) && line[i] != '#') {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b == '"') return Fail(out, i, "a quote inside a word; put a space before a quoted text");
        if (IsControl(b)) return Fail(out, i, "control character " + ByteName(b));
        if (b >= 0x80) return Fail(out, i, "byte " + ByteName(b) + " outside a quoted text; names and paths go in quotes");
        ++i;
      }
      out.tokens.push_back(Token{line.substr(start, i - start), false, static_cast<int>(start) + 1});
    }
  }
}

}  // namespace dazive
