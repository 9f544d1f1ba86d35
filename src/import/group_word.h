#pragma once

#include <string>
#include <string_view>

// A group or object name as one word of the dialect: a "g" line takes the
// first word after "g" as the name, and the triangle stage reads a line that
// could be a polygon line as one. So blanks and control characters become
// "_", and a name the triangle stage would take for a polygon line gets a
// "_" in front. An empty name stays empty.
std::string group_word(std::string_view name);
