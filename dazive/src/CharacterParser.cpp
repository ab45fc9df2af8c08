// The character file grammar, one line at a time. Each line is one
// statement; a problem in a line is reported and the next line is read, so
// an author sees most problems of a file at once.
#include "CharacterParser.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "LineTokens.h"
#include "NumberText.h"
#include "TextEncoding.h"

namespace dazive {

namespace {

// A word of the file for a message, cut short when long (at a character
// boundary of UTF-8) so that a huge line cannot make a huge message.
std::string Quote(std::string_view text) {
  // A text of exactly 40 bytes is still quoted whole.
  constexpr size_t kMaxQuoted = 40;
  if (text.size() <= kMaxQuoted) return "'" + std::string(text) + "'";
  // Steps back while the first dropped byte is a UTF-8 continuation byte. With a three-byte
  // character at offsets 39 to 41, offset 40 is a continuation byte, so the cut moves to 39 and
  // the whole character is left out.
  size_t cut = kMaxQuoted;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(text.substr(0, cut)) + "...'";
}

// The digit count is a minimum padded with zeros: 0xA with 2 gives "0A", while 0x1F600 with 4
// still prints all five digits.
std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// A display flag: its name in the file, its words, and where it was set.
struct FlagSyntax {
  const char* keyword;
  // The position of a word is the byte stored for it, so reordering the words changes what files
  // mean.
  const char* words[3];  // meaning 0, 1, 2; null where a value has no word
  const char* choices;   // for messages
};

// "ccw" stands at position 2 and so stores 2, the counter-clockwise value of the record's
// cullMode.
constexpr FlagSyntax kCullMode{"cull-mode", {"none", "cw", "ccw"}, "none, cw, ccw, keep or a number 0-255"};
constexpr FlagSyntax kRightHanded{"right-handed", {"no", "yes", nullptr}, "no, yes, keep or a number 0-255"};
constexpr FlagSyntax kExtraFlag{"extra-flag", {nullptr, nullptr, nullptr}, "keep or a number 0-255"};

// Run cuts the text into lines, Line checks and splits one, and Statement picks the handler by
// keyword and by where_. Handlers write into out_ as they go and report through Problem, which
// lets parsing go on, or Fatal, which ends it. Line numbers and state build up across the run, so
// one object parses one text.
class Parser {
 public:
  Parser(std::string_view text, CharacterData& out, LoadReport& report) : text_(text), out_(out), report_(report) {}

  bool Run();

 private:
  // kStart waits for the version line. kHeader lasts for the one statement after it, the only
  // place for 'encoding'. kTop is outside any motion, kMotion is inside one before its first
  // frame, and kFrame is where keys are accepted.
  enum class Where { kStart, kHeader, kTop, kMotion, kFrame };

  struct Flag {
    // Points at the byte in the CharacterData, so FlagLine can serve every flag.
    uint8_t* field;
    int line = 0;  // where it was set; 0 while unset
  };

  void Line(std::string_view line);
  void Statement(const std::vector<Token>& tokens);
  void Version(const std::vector<Token>& tokens);
  void EncodingLine(const std::vector<Token>& tokens);
  void FlagLine(const std::vector<Token>& tokens, const FlagSyntax& syntax, Flag& flag);
  void PartLine(const std::vector<Token>& tokens);
  void MotionLine(const std::vector<Token>& tokens);
  void FrameLine(const std::vector<Token>& tokens);
  void KeyLine(const std::vector<Token>& tokens);
  void EndLine(const std::vector<Token>& tokens);
  void AtEnd();

  bool Problem(int code, int column, const std::string& message);
  bool Fatal(int code, int column, const std::string& message);
  bool NoMoreThan(const std::vector<Token>& tokens, size_t count);
  bool TextArgument(const std::vector<Token>& tokens, const char* what, size_t maxBytes, std::string& value);
  bool Real(const Token& token, const char* field, double* value);
  int EndColumn(const std::vector<Token>& tokens) const;

  std::string_view text_;
  CharacterData& out_;
  LoadReport& report_;
  Cp932Converter converter_;
  LineSplit split_;  // reused from line to line
  // Holds when the file has no encoding line.
  Encoding encoding_ = Encoding::kCp932;
  bool byteOrderMark_ = false;
  // Ends the line loop in Run and also suppresses the end-of-file checks.
  bool stop_ = false;
  int lineNumber_ = 0;
  int lineLength_ = 0;
  Where where_ = Where::kStart;
  // These initialisers take addresses inside out_, so out_ must stay declared above them: members
  // are initialised in declaration order.
  Flag cullMode_{&out_.cullMode};
  Flag rightHanded_{&out_.rightHanded};
  Flag extraFlag_{&out_.extraFlag};
  int motionLine_ = 0;
  // Where keys go; null once a count limit is hit, so that a file over the
  // limits cannot grow memory further.
  MotionData* motion_ = nullptr;
  // Points into the current motion's frame vector, which may move its elements when it grows.
  // FrameLine therefore sets it anew after each added frame.
  std::vector<VokKey>* frame_ = nullptr;
  bool motionSeen_ = false;
  bool partLimitReported_ = false;
  bool motionLimitReported_ = false;
};

// Returns false in every case, so a bool method can report and fail in one statement. A full
// report stops the parse, since further problems would have no place.
bool Parser::Problem(int code, int column, const std::string& message) {
  report_.Add(code, SourcePos{lineNumber_, column}, message);
  if (report_.Full()) stop_ = true;
  return false;
}

// For problems that make the following lines meaningless, such as a wrong version, where going on
// would only add misleading reports.
bool Parser::Fatal(int code, int column, const std::string& message) {
  Problem(code, column, message);
  stop_ = true;
  return false;
}

// Gives the column just past the last token, where a missing value would stand. Token text
// excludes its quotes, hence the 2: a quoted "ab" at column 6 ends at 6 + 2 + 2 = 10.
int Parser::EndColumn(const std::vector<Token>& tokens) const {
  if (tokens.empty()) return 1;
  const Token& last = tokens.back();
  return last.column + static_cast<int>(last.text.size()) + (last.quoted ? 2 : 0);
}

// The count includes the keyword, so tokens[count] is the first surplus token. With a count of 2,
// a third token is the one reported.
bool Parser::NoMoreThan(const std::vector<Token>& tokens, size_t count) {
  if (tokens.size() <= count) return true;
  return Problem(VOK_ERR_SYNTAX, tokens[count].column,
                 "unexpected " + Quote(tokens[count].text) + " after the " + std::string(tokens[0].text) + " line's values");
}

bool Parser::Run() {
  // A NUL byte means this is no text file; nothing after it is worth reading.
  const size_t nul = text_.find('\0');
  if (nul != std::string_view::npos) {
    lineNumber_ = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < nul; ++i) {
      if (text_[i] == '\n') ++lineNumber_, lineStart = i + 1;
    }
    return Fatal(VOK_ERR_ENCODING, static_cast<int>(nul - lineStart) + 1, "NUL byte: this is not a text file");
  }
  size_t at = 0;
  // The mark is skipped so that the version line still starts at column 1. Whether it agrees with
  // the declared encoding is checked later.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
    byteOrderMark_ = true;
    at = 3;
  }
  // The comparison includes the end of the text, so an empty file, or one ending in a line feed,
  // yields a last empty line. End-of-file problems are then reported on that line.
  while (at <= text_.size() && !stop_) {
    size_t end = text_.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = text_.size();
    std::string_view line = text_.substr(at, end - at);
    // Only a carriage return directly before a line feed belongs to the line ending; one at the
    // very end of the text stays in the line.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber_;
    lineLength_ = static_cast<int>(line.size());
    Line(line);
    if (last) break;
    at = end + 1;
  }
  if (!stop_) AtEnd();
  // Success means that nothing at all was reported, even where parsing went on after a problem.
  return report_.Empty();
}

void Parser::Line(std::string_view line) {
  // Takes effect from the line after 'encoding utf-8'. Code-page-932 text is checked in
  // TextArgument instead, on the quoted text alone.
  if (encoding_ == Encoding::kUtf8) {
    const size_t bad = FindInvalidUtf8(line);
    if (bad != kValid) {
      Problem(VOK_ERR_ENCODING, static_cast<int>(bad) + 1,
              "byte 0x" + Hex(static_cast<unsigned char>(line[bad]), 2) + " is not valid UTF-8");
      return;
    }
  }
  SplitLine(line, split_);
  if (split_.failed) {
    Problem(VOK_ERR_SYNTAX, split_.failColumn, split_.failMessage);
    return;
  }
  // Lines without tokens leave the state alone, so they may stand before the version line or
  // between it and 'encoding'.
  if (split_.tokens.empty()) return;
  Statement(split_.tokens);
}

void Parser::Statement(const std::vector<Token>& tokens) {
  const Token& first = tokens[0];
  if (first.quoted) {
    Problem(VOK_ERR_SYNTAX, first.column, "a line starts with a keyword, not with a quoted text");
    return;
  }
  const std::string_view word = first.text;
  if (where_ == Where::kStart) return Version(tokens);
  // Whatever follows the version line ends the header. A byte order mark without 'encoding utf-8'
  // is thus reported once here, and the statement itself is still handled below.
  if (where_ == Where::kHeader) {
    if (word == "encoding") return EncodingLine(tokens);
    if (byteOrderMark_ && encoding_ != Encoding::kUtf8) {
      Problem(VOK_ERR_ENCODING, 1,
              "the file starts with a UTF-8 byte order mark; declare 'encoding utf-8' after the version line");
    }
    where_ = Where::kTop;
  }
  // These four go ahead of the kTop test because they are valid inside a motion or, like 'motion',
  // recover there; each handler checks the state itself.
  if (word == "frame") return FrameLine(tokens);
  if (word == "key") return KeyLine(tokens);
  if (word == "end") return EndLine(tokens);
  if (word == "motion") return MotionLine(tokens);
  // Separates a misspelt keyword from a correct one in the wrong place, which gets a more helpful
  // message below.
  const bool known = word == "part" || word == "cull-mode" || word == "right-handed" || word == "extra-flag" ||
                     word == "encoding" || word == "vok";
  if (!known) {
    Problem(VOK_ERR_SYNTAX, first.column,
            "unknown keyword " + Quote(word) +
                " (expected part, cull-mode, right-handed, extra-flag, motion, frame, key or end)");
    return;
  }
  if (where_ != Where::kTop) {
    Problem(VOK_ERR_SYNTAX, first.column,
            Quote(word) + " inside the motion begun on line " + std::to_string(motionLine_) + "; close it with 'end' first");
    return;
  }
  if (word == "encoding") {
    Problem(VOK_ERR_SYNTAX, first.column, "'encoding' must come directly after the version line");
  } else if (word == "vok") {
    Problem(VOK_ERR_SYNTAX, first.column, "a second version line");
  } else if (word == "part") {
    PartLine(tokens);
  } else if (word == "cull-mode") {
    FlagLine(tokens, kCullMode, cullMode_);
  } else if (word == "right-handed") {
    FlagLine(tokens, kRightHanded, rightHanded_);
  } else {
    FlagLine(tokens, kExtraFlag, extraFlag_);
  }
}

void Parser::Version(const std::vector<Token>& tokens) {
  if (tokens[0].text != "vok") {
    Fatal(VOK_ERR_SYNTAX, tokens[0].column,
          "a character file starts with the version line 'vok " + std::to_string(kFormatVersion) + "'");
    return;
  }
  if (tokens.size() < 2) {
    Fatal(VOK_ERR_SYNTAX, EndColumn(tokens), "the version line needs a version number");
    return;
  }
  int64_t version = 0;
  // A quoted number is refused even when its digits are right.
  if (tokens[1].quoted || ParseWhole(tokens[1].text, 0, INT32_MAX, &version) != NumberResult::kOk) {
    Fatal(VOK_ERR_SYNTAX, tokens[1].column, Quote(tokens[1].text) + " is not a format version");
    return;
  }
  if (version != kFormatVersion) {
    Fatal(VOK_ERR_SYNTAX, tokens[1].column,
          "format version " + std::to_string(version) + "; this library reads version " +
              std::to_string(kFormatVersion));
    return;
  }
  // Surplus words are reported, but the version is accepted and the following lines are still
  // read.
  NoMoreThan(tokens, 2);
  where_ = Where::kHeader;
}

void Parser::EncodingLine(const std::vector<Token>& tokens) {
  // The state moves on before the value is checked, so a faulty encoding line does not also draw
  // the byte order mark complaint from Statement.
  where_ = Where::kTop;
  if (tokens.size() < 2) {
    Problem(VOK_ERR_SYNTAX, EndColumn(tokens), "'encoding' needs a value: cp932 or utf-8");
    return;
  }
  if (tokens[1].text == "utf-8" && !tokens[1].quoted) {
    encoding_ = Encoding::kUtf8;
    // Without a converter no part path or motion name could be stored, so parsing ends here
    // instead of failing on each one.
    if (!converter_.Available()) {
      Fatal(VOK_ERR_ENCODING, tokens[1].column, "this system has no conversion from UTF-8 to code page 932");
      return;
    }
  } else if (tokens[1].text == "cp932" && !tokens[1].quoted) {
    encoding_ = Encoding::kCp932;
    if (byteOrderMark_) {
      Problem(VOK_ERR_ENCODING, tokens[1].column, "the file starts with a UTF-8 byte order mark but declares cp932");
      return;
    }
  } else {
    Problem(VOK_ERR_SYNTAX, tokens[1].column, "unknown encoding " + Quote(tokens[1].text) + " (cp932 or utf-8)");
    return;
  }
  NoMoreThan(tokens, 2);
}

void Parser::FlagLine(const std::vector<Token>& tokens, const FlagSyntax& syntax, Flag& flag) {
  if (flag.line != 0) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column,
            std::string(syntax.keyword) + " is set twice (first on line " + std::to_string(flag.line) + ")");
    return;
  }
  // Recorded before the value is looked at, so a flag with a bad value counts as set: AtEnd does
  // not call it missing, and a second line for it is a duplicate.
  flag.line = lineNumber_;
  if (tokens.size() < 2) {
    Problem(VOK_ERR_SYNTAX, EndColumn(tokens), std::string(syntax.keyword) + " needs a value: " + syntax.choices);
    return;
  }
  const Token& value = tokens[1];
  uint8_t byte = 0;
  bool found = false;
  if (!value.quoted) {
    if (value.text == "keep") {
      // 'keep' is stored as 255, so writing the number 255 has the same effect.
      byte = 0xFF;
      found = true;
    }
    for (int i = 0; i < 3 && !found; ++i) {
      if (syntax.words[i] && value.text == syntax.words[i]) {
        byte = static_cast<uint8_t>(i);
        found = true;
      }
    }
    // Numbers are tried only after the words. An unfitting number gets its own message, while
    // anything else falls through to the list of choices, as a quoted value does.
    if (!found) {
      const NumberResult result = ParseByte(value.text, &byte);
      if (result == NumberResult::kOutOfRange) {
        Problem(VOK_ERR_RANGE, value.column,
                Quote(value.text) + " does not fit " + syntax.keyword + ", a byte (0-255)");
        return;
      }
      found = result == NumberResult::kOk;
    }
  }
  if (!found) {
    Problem(VOK_ERR_RANGE, value.column, Quote(value.text) + " is not a value of " + syntax.keyword + ": " + syntax.choices);
    return;
  }
  *flag.field = byte;
  NoMoreThan(tokens, 2);
}

// Leaves value in code page 932 whichever encoding the file uses. On a false return the problem is
// already reported, and value may be empty or filled.
bool Parser::TextArgument(const std::vector<Token>& tokens, const char* what, size_t maxBytes, std::string& value) {
  if (tokens.size() < 2) {
    return Problem(VOK_ERR_SYNTAX, EndColumn(tokens), std::string(tokens[0].text) + " needs its " + what + " in double quotes");
  }
  const Token& token = tokens[1];
  if (!token.quoted) {
    return Problem(VOK_ERR_SYNTAX, token.column, std::string("the ") + what + " goes in double quotes");
  }
  // The token's column is that of its opening quote, so offset 0 of the text lies one column
  // further on.
  const int textColumn = token.column + 1;
  if (encoding_ == Encoding::kUtf8) {
    size_t bad = 0;
    if (!converter_.Convert(token.text, value, bad)) {
      size_t length = 1;
      // Finds the length of the whole character at the failing offset, so the message can show it
      // together with its code point.
      const char32_t code = DecodeUtf8At(token.text, bad, &length);
      return Problem(VOK_ERR_ENCODING, textColumn + static_cast<int>(bad),
                     "'" + std::string(token.text.substr(bad, length)) + "' (U+" + Hex(code, 4) +
                         ") has no code-page-932 form");
    }
  } else {
    const size_t bad = FindInvalidCp932(token.text);
    if (bad != kValid) {
      return Problem(VOK_ERR_ENCODING, textColumn + static_cast<int>(bad),
                     "byte 0x" + Hex(static_cast<unsigned char>(token.text[bad]), 2) +
                         " does not form a code-page-932 character (for a UTF-8 file, declare 'encoding utf-8')");
    }
    value.assign(token.text);
  }
  // Measured after conversion, because the record stores the converted bytes. A path of 33
  // two-byte characters takes 66 bytes and exceeds the limit of 65, however long it was in UTF-8.
  if (value.size() > maxBytes) {
    return Problem(VOK_ERR_LIMIT, token.column,
                   std::string("the ") + what + " is " + std::to_string(value.size()) +
                       " bytes in code page 932; at most " + std::to_string(maxBytes) + " fit in the record");
  }
  return NoMoreThan(tokens, 2);
}

void Parser::PartLine(const std::vector<Token>& tokens) {
  // This order fixes the part list before the first key, so KeyLine can check an index as soon as
  // it reads it.
  if (motionSeen_) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column, "parts must all come before the first motion");
    return;
  }
  std::string path;
  if (!TextArgument(tokens, "path", kMaxPathBytes, path)) return;
  if (path.empty()) {
    Problem(VOK_ERR_SYNTAX, tokens[1].column, "empty part path");
    return;
  }
  if (out_.partPaths.size() >= kMaxCount) {
    // Reported once per file; otherwise the surplus lines would fill the report and hide other
    // problems.
    if (!partLimitReported_) {
      Problem(VOK_ERR_LIMIT, tokens[0].column, "more than " + std::to_string(kMaxCount) + " parts");
      partLimitReported_ = true;
    }
    return;
  }
  out_.partPaths.push_back(std::move(path));
}

void Parser::MotionLine(const std::vector<Token>& tokens) {
  // After the report the new motion opens anyway, so its frames and keys are checked as usual.
  if (where_ == Where::kMotion || where_ == Where::kFrame) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column,
            "the motion begun on line " + std::to_string(motionLine_) + " has no 'end' before this motion");
  }
  motionSeen_ = true;
  motionLine_ = lineNumber_;
  where_ = Where::kMotion;
  // Cleared before the vector below grows, since growing may move the motions and leave both
  // pointers dangling. If the limit is reached they stay null, and later frames and keys are
  // checked but not stored.
  motion_ = nullptr;
  frame_ = nullptr;
  std::string name;
  // The result is deliberately not tested. A motion with a bad name still opens, or each of its
  // frames would be reported as outside a motion.
  TextArgument(tokens, "motion name", kMaxNameBytes, name);
  if (out_.motions.size() >= kMaxCount) {
    if (!motionLimitReported_) {
      Problem(VOK_ERR_LIMIT, tokens[0].column, "more than " + std::to_string(kMaxCount) + " motions");
      motionLimitReported_ = true;
    }
    return;
  }
  out_.motions.emplace_back();
  motion_ = &out_.motions.back();
  motion_->name = std::move(name);
}

void Parser::FrameLine(const std::vector<Token>& tokens) {
  if (where_ != Where::kMotion && where_ != Where::kFrame) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column, "'frame' outside a motion");
    return;
  }
  where_ = Where::kFrame;
  frame_ = nullptr;
  NoMoreThan(tokens, 1);
  // Null means that a count limit was already reported for this motion, so the frame is passed
  // over in silence.
  if (!motion_) return;
  if (motion_->frames.size() >= kMaxCount) {
    Problem(VOK_ERR_LIMIT, tokens[0].column,
            "the motion begun on line " + std::to_string(motionLine_) + " has more than " +
                std::to_string(kMaxCount) + " frames");
    // Further frames of this motion are then dropped without a report each; the next 'motion' line
    // sets the pointer again.
    motion_ = nullptr;
    return;
  }
  motion_->frames.emplace_back();
  frame_ = &motion_->frames.back();
}

// Returns true with the value stored, or reports the reason and returns false. The field name is
// used for the message alone.
bool Parser::Real(const Token& token, const char* field, double* value) {
  if (token.quoted) return Problem(VOK_ERR_RANGE, token.column, std::string(field) + " takes numbers, not quoted text");
  switch (ParseReal(token.text, value)) {
    case NumberResult::kOk:
      return true;
    case NumberResult::kOutOfRange:
      return Problem(VOK_ERR_RANGE, token.column, Quote(token.text) + " is out of the range of a double");
    case NumberResult::kNotANumber:
      break;
  }
  return Problem(VOK_ERR_RANGE, token.column, Quote(token.text) + " is not a number (in " + field + ")");
}

// The key is built in a local and appended only once every field has passed, so a faulty line
// never leaves a partly filled key in the frame.
void Parser::KeyLine(const std::vector<Token>& tokens) {
  if (where_ == Where::kTop || where_ == Where::kHeader) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column, "'key' outside a motion");
    return;
  }
  if (where_ == Where::kMotion) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column, "'key' before the first 'frame' of the motion");
    return;
  }
  if (tokens.size() < 2) {
    Problem(VOK_ERR_SYNTAX, EndColumn(tokens), "'key' needs the index of the part it poses");
    return;
  }
  VokKey key;
  // Clears the reserved bytes as well as the fields, so an omitted offset, move or turn is zero.
  // Scale is the exception, as zero would collapse the part.
  std::memset(&key, 0, sizeof key);
  key.keyScale = {1.0, 1.0, 1.0};

  const Token& part = tokens[1];
  const int64_t partCount = static_cast<int64_t>(out_.partPaths.size());
  int64_t index = 0;
  // The widest range is used so that -1 or 70000 comes back as a number and gets the message about
  // the part list, not one about number syntax.
  const NumberResult partResult = part.quoted ? NumberResult::kNotANumber : ParseWhole(part.text, INT64_MIN, INT64_MAX, &index);
  if (partResult == NumberResult::kNotANumber) {
    Problem(VOK_ERR_RANGE, part.column, Quote(part.text) + " is not a part index (a whole number)");
    return;
  }
  // With 13 parts, 12 is the last index accepted and 13 is refused.
  if (partResult == NumberResult::kOutOfRange || index < 0 || index >= partCount) {
    Problem(VOK_ERR_PART_INDEX, part.column,
            "key names part " + (partResult == NumberResult::kOk ? std::to_string(index) : Quote(part.text)) +
                (partCount == 0 ? std::string(", but the file names no parts")
                                : ", but the parts are numbered 0 to " + std::to_string(partCount - 1)));
    return;
  }
  // The part list may hold 65535 entries, but a key stores its index in a signed 16-bit field, so
  // part 32768 can exist without being posable.
  if (index > INT16_MAX) {
    // More parts fit the part list than a key can name.
    Problem(VOK_ERR_LIMIT, part.column,
            "part " + std::to_string(index) + " cannot be posed: a key names parts 0 to " + std::to_string(INT16_MAX));
    return;
  }
  key.part = static_cast<int16_t>(index);

  struct Field {
    const char* name;
    size_t count;
    int column;  // where it was given; 0 while not given
  };
  Field fields[] = {{"ambient", 4, 0}, {"diffuse", 4, 0}, {"scale", 3, 0}, {"move", 3, 0}, {"turn", 3, 0}};
  // The rows follow the order of fields above, because the same index picks both. Turn has no row
  // since it is stored as integers through turns; the nulls pad the three-number fields and are
  // not reached.
  double* reals[4][4] = {
      {&key.ambientOffset.r, &key.ambientOffset.g, &key.ambientOffset.b, &key.ambientOffset.a},
      {&key.diffuseOffset.r, &key.diffuseOffset.g, &key.diffuseOffset.b, &key.diffuseOffset.a},
      {&key.keyScale.x, &key.keyScale.y, &key.keyScale.z, nullptr},
      {&key.keyTranslation.x, &key.keyTranslation.y, &key.keyTranslation.z, nullptr},
  };
  int16_t* turns[3] = {&key.keyRotation.x, &key.keyRotation.y, &key.keyRotation.z};

  // At the top of each round i stands on a field name. With 'ambient' at 2, its numbers are 3 to 6
  // and the next name is at 7. Fields may come in any order.
  for (size_t i = 2; i < tokens.size();) {
    const Token& name = tokens[i];
    int which = -1;
    for (int f = 0; f < 5; ++f) {
      if (!name.quoted && name.text == fields[f].name) which = f;
    }
    if (which < 0) {
      Problem(VOK_ERR_SYNTAX, name.column,
              "unknown key field " + Quote(name.text) + " (ambient, diffuse, scale, move or turn)");
      return;
    }
    Field& field = fields[which];
    // Columns count from 1, so zero can safely mark a field not yet given.
    if (field.column != 0) {
      Problem(VOK_ERR_SYNTAX, name.column, std::string(field.name) + " is given twice in this key");
      return;
    }
    field.column = name.column;
    // i + count is the index of the field's last number. For 'key 0 move 1 2' that is 2 + 3 = 5
    // with only 5 tokens, so a number is missing. Testing here keeps the loop below within the
    // tokens.
    if (i + field.count >= tokens.size()) {
      Problem(VOK_ERR_SYNTAX, EndColumn(tokens),
              std::string(field.name) + " takes " + std::to_string(field.count) + " numbers" +
                  (field.count == 4 ? " (r g b a)" : " (x y z)"));
      return;
    }
    for (size_t n = 0; n < field.count; ++n) {
      const Token& number = tokens[i + 1 + n];
      if (which < 4) {
        if (!Real(number, field.name, reals[which][n])) return;
        continue;
      }
      int64_t degrees = 0;
      // The limits are those of the 16-bit field, which makes the narrowing below lossless. Angles
      // are not reduced to one turn: 720 is stored as 720.
      const NumberResult result = number.quoted ? NumberResult::kNotANumber : ParseWhole(number.text, INT16_MIN, INT16_MAX, &degrees);
      if (result == NumberResult::kNotANumber) {
        Problem(VOK_ERR_RANGE, number.column, Quote(number.text) + " is not a number of whole degrees (in turn)");
        return;
      }
      if (result == NumberResult::kOutOfRange) {
        Problem(VOK_ERR_RANGE, number.column,
                Quote(number.text) + ": turn takes whole degrees from -32768 to 32767");
        return;
      }
      *turns[n] = static_cast<int16_t>(degrees);
    }
    i += 1 + field.count;
  }

  // Tested only after the whole line has been checked, so mistakes in keys that will not be stored
  // are still reported.
  if (!frame_) return;  // over a count limit, already reported
  if (frame_->size() >= kMaxCount) {
    Problem(VOK_ERR_LIMIT, tokens[0].column, "a frame with more than " + std::to_string(kMaxCount) + " keys");
    // Limits the report to one per frame; the next 'frame' line sets the pointer again.
    frame_ = nullptr;
    return;
  }
  frame_->push_back(key);
}

void Parser::EndLine(const std::vector<Token>& tokens) {
  if (where_ != Where::kMotion && where_ != Where::kFrame) {
    Problem(VOK_ERR_SYNTAX, tokens[0].column, "'end' without a motion to close");
    return;
  }
  // The motion closes even when surplus words follow 'end', so the lines after it are not taken as
  // part of the motion.
  where_ = Where::kTop;
  motion_ = nullptr;
  frame_ = nullptr;
  NoMoreThan(tokens, 1);
}

void Parser::AtEnd() {
  // One past the last line's final byte, the place where the missing text would go.
  const int column = lineLength_ + 1;
  // Reached when the file has no statements at all; any first statement either passes Version or
  // stops the parse.
  if (where_ == Where::kStart) {
    Fatal(VOK_ERR_SYNTAX, column,
          "the file is empty; a character file starts with the version line 'vok " + std::to_string(kFormatVersion) + "'");
    return;
  }
  // Covers a file that ends right after its version line, where no later statement triggered the
  // same check in Statement.
  if (where_ == Where::kHeader && byteOrderMark_ && encoding_ != Encoding::kUtf8) {
    Problem(VOK_ERR_ENCODING, 1, "the file starts with a UTF-8 byte order mark; declare 'encoding utf-8'");
  }
  if (where_ == Where::kMotion || where_ == Where::kFrame) {
    Problem(VOK_ERR_SYNTAX, column,
            "the motion begun on line " + std::to_string(motionLine_) + " has no 'end' line (is the file cut short?)");
  }
  const std::pair<const Flag*, const FlagSyntax*> flags[] = {
      {&cullMode_, &kCullMode}, {&rightHanded_, &kRightHanded}, {&extraFlag_, &kExtraFlag}};
  for (const auto& [flag, syntax] : flags) {
    // Flags have no default: each one left out is reported, all at the end of the file. A line
    // whose value was wrong has already set the line number and is not reported again.
    if (flag->line == 0) {
      Problem(VOK_ERR_SYNTAX, column, std::string("no ") + syntax->keyword + " line; the file must set it (" + syntax->choices + ")");
    }
  }
}

}  // namespace

// On false, out may still hold the statements that passed, so the caller must not store it.
// Running out of memory is not turned into a problem here; the exception passes through to the
// caller.
bool ParseCharacter(std::string_view text, CharacterData& out, LoadReport& report) {
  Parser parser(text, out, report);
  return parser.Run();
}

}  // namespace dazive
