// LineTokens.h - splits one line of a character file into words and quoted
// texts. Words are ASCII; a quoted text runs to the next double quote on the
// same line and has no escapes, so Windows paths keep their backslashes.
// '#' outside a quoted text starts a comment that runs to the line's end.
#ifndef DAZIVE_LINE_TOKENS_H
#define DAZIVE_LINE_TOKENS_H

#include <string>
#include <string_view>
#include <vector>

namespace dazive {

// No statement has more; a line with more is refused before it costs memory.
constexpr size_t kMaxTokens = 64;

struct Token {
  std::string_view text;  // a word, or a quoted text without its quotes
  bool quoted = false;
  int column = 0;         // 1-based byte column of the token's first byte
};

struct LineSplit {
  std::vector<Token> tokens;
  // Set when the line cannot be split; the message names the fault.
  bool failed = false;
  int failColumn = 0;
  std::string failMessage;
};

// Splits line (without its line end). Comments may hold any byte but NUL;
// words and quoted texts hold no control characters.
void SplitLine(std::string_view line, LineSplit& out);

}  // namespace dazive

#endif  // DAZIVE_LINE_TOKENS_H
