#pragma once

// The listing of the stored contact messages, as `quenby-server messages` prints it.

#include <string>
#include <string_view>
#include <vector>

#include "server/messagestore.h"

// UTF-8 text as it may be shown on a terminal: every control character (line breaks, escape
// sequences, NUL), DEL, backslash, byte of a malformed sequence and invisible character that
// changes the text's direction or hides what follows written as \xHH for each of its bytes, so
// that a field stays on its line and shows what it holds. Letters of any language stay as they are.
std::string EscapeForListing(std::string_view text);

// Each message as a header line (time, sender's address, user) and its text on the next line,
// both escaped, then an empty line.
std::string ListMessages(const std::vector<StoredMessage>& messages);
