#pragma once

// The text of an HTML page as a reader sees it, for what the page tells of itself (its title,
// description, headings) and its readability: every entity decoded, the typographic spaces of
// French (the narrow no-break space before ! ? ; : and in 10 000) kept as spaces. The figures of
// the page keep their own entity rules.

#include <string>
#include <string_view>

// The code point of a named entity ("eacute", "rsquo", without & and ;), or 0 when unknown.
char32_t NamedEntityCodePoint(std::string_view name);

// The Windows-1252 character that stands for a code point in a reader's text: its own, a space
// or a no-break space for the typographic spaces, "?" for the others.
char ReaderCharacter(char32_t cp);

// A Windows-1252 text with its entities decoded: the named entities of HTML 4 and the numeric
// ones (&#8217; &#x2019;), those of 80 to 9F hexadecimal read as the Windows-1252 characters
// they are on the web. An unknown or unended entity stays as it is.
std::string DecodeHtmlText(std::string_view windows1252);

// A UTF-8 text in Windows-1252 as a reader sees it: as Utf8ToWindows1252Lossy, the typographic
// spaces read as spaces.
std::string Utf8ToReaderText(std::string_view utf8);
