// Letters as a name is matched by: a code point folded to its compatibility
// decomposition without combining marks, case folded (the full foldings, so ß
// reads as ss), with the few letters whose stroke or dot is part of the letter
// read plain. "José" composed or written apart, "ＪＯＳＥ" and "JOSE" all read
// "jose"; "IŞIK" and "Işık" both read "isik".
#pragma once

#include <string>

namespace tavoro::core {

// A combining mark: part of the word it follows, read as nothing.
bool is_name_mark(char32_t code_point);

// A letter or number once folded.
bool is_name_word_character(char32_t code_point);

// Appends the code point's folded letters to `word` (UTF-8) and whether every
// one of them is a word character: a character that folds to anything else
// (½ gives "1⁄2") ends the word where it stands, and nothing is appended.
bool append_name_folded(std::string& word, char32_t code_point);

// Apostrophes and the like: dropped inside a word (Ng'ang'a reads "nganga"),
// as bank and M-PESA lines drop them.
bool is_name_apostrophe(char32_t code_point);

}  // namespace tavoro::core
