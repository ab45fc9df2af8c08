// CharacterParser.h - reads the text of a character file (format version 1,
// described in docs/character-format.md) into CharacterData.
#ifndef DAZIVE_CHARACTER_PARSER_H
#define DAZIVE_CHARACTER_PARSER_H

#include <string_view>

#include "CharacterData.h"
#include "LoadReport.h"

namespace dazive {

// The format version this library reads.
constexpr int kFormatVersion = 1;

// Parses text into out. Returns true when the text holds no problem. After a
// problem in one line it goes on with the next, so that one pass reports
// most of a file's problems (up to LoadReport::kMaxProblems); out then holds
// a partial character that the caller throws away.
bool ParseCharacter(std::string_view text, CharacterData& out, LoadReport& report);

}  // namespace dazive

#endif  // DAZIVE_CHARACTER_PARSER_H
