#pragma once

// Small helpers on 8-bit text that every layer may use: case changes of the letters A to Z
// only (the program's rule for every case-blind comparison), trimming and line splitting.

#include <string>
#include <string_view>
#include <vector>

// Letters A to Z turned into a to z, and the reverse; no other character changes.
std::string LowerCaseAscii(std::string_view text);
std::string UpperCaseAscii(std::string_view text);

// The text without the spaces and tabs at its start and end.
std::string_view TrimmedView(std::string_view text, std::string_view blanks = " \t");
std::string Trimmed(std::string_view text, std::string_view blanks = " \t");

// The text with every %XX escape (two hexadecimal digits, either case) turned into its byte;
// a % not followed by two such digits stays as it is. With plusIsSpace, a + becomes a space,
// as in a form's values.
std::string PercentDecoded(std::string_view text, bool plusIsSpace = false);

// The lines of a text cut at every line feed, without the line feeds, and without a carriage
// return at their end when dropCarriageReturns is set. No line follows a final line feed, and
// an empty text has no line.
std::vector<std::string> SplitLines(std::string_view text, bool dropCarriageReturns);
