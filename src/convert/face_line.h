#pragma once

#include <string>
#include <string_view>
#include <vector>

// Collects the vertex numbers of a face line as table indexes (vertex number
// k is index k - 1). The characters are read from the third on: digits build
// a number, a slash ends it and skips the rest of its entry up to the next
// blank, and everything else is passed over; so an entry without a slash
// gives its digits to the next number, and digits no slash ends are dropped.
//
// Returns false when a number names no vertex (0, or above vertex_count);
// *bad then holds that number's digits as written, "0" when it has none.
//
// *may_lose (when given) is set when the face may have fewer corners than
// entries (face_entry_count): never false when it has.
bool read_face_line(std::vector<int>* corners, std::string* bad, std::string_view line,
                    long vertex_count, bool* may_lose = nullptr);

// The entries of a face line: its words after the first. A face whose
// corners are fewer lost some, to a missing slash or a tab between entries.
std::size_t face_entry_count(std::string_view line);
