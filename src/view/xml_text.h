#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends text for an XML document, as character data or as an attribute
// value in double quotes. The five markup characters become entities. Group
// names are whatever bytes a file held, and XML takes neither bytes that are
// not well-formed UTF-8 nor control characters (not even as references), so
// each such byte, and each character XML 1.0 does not allow, becomes U+FFFD,
// the replacement character. At most max_chars characters are written; a
// longer text is cut there and ends in an ellipsis. Returns whether it was cut.
bool append_xml_text(std::string* out, std::string_view text, std::size_t max_chars);
