// The requests of the helper protocol and the UCI-like "go": checking a request line, setting up its
// game, framing its reply between "start of" and "end of" (or "abort of"), and running its kind.
#pragma once

namespace helper {

// A line whose keyword selected the kind; lineStart is the line from the keyword, afterKeyword the
// text after it. While a request runs the line waits in the queue instead.
void HandleRequest(int kind, const char *lineStart, const char *afterKeyword);

// "go" and its words (the text after "go").
void HandleGo(const char *words);

} // namespace helper
