#pragma once

#include <string>

namespace tavrel {

// The code point after Unicode's simple case folding: A is a, Ä is ä, Σ and ς are σ; a
// letter whose folding takes several (ß, which folds to "ss") stays itself.
char32_t FoldCase(char32_t point);

// Byte names that a user reads as the same without regard to letter case: UTF-8 (the file
// system's encoding as the window reads it) with the same code points once folded. A name
// that is not exactly such text (bytes that are not UTF-8, or a byte-order mark in front)
// matches only itself, since two such names could read as the same text. The thumbnail
// look-up matches by it; the window's file list sorts by the same folding.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

} // namespace tavrel
