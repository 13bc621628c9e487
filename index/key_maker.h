// Keys: MakeKey builds the key of the current record for a slot from its KeyMaker, with
// the SOUNDEX or DESCENDING transformation; SoundexCode and ComplementKey are those
// transformations. With both flags SOUNDEX governs and the key is the plain code.
//
// The KeyMaker is the caller's routine; it must return a text of the index's key length
// built from the current record buffer and must not move the table. MakeKey itself
// does not check the length (each caller reports a wrong one with its own tag).
#pragma once

#include <string>

#include "index/index_file.h"

namespace qv {

// Four characters: the first character of the text (upper-cased when a letter), then
// the digits of the following letters, equal neighbouring codes once, "0" letters
// (vowels, H, W, Y) dropped but separating, "0" filling up. Non-letters are skipped.
// An empty text gives "0000".
std::string SoundexCode(const std::string& text);
// Every byte b becomes 255 - b.
std::string ComplementKey(const std::string& text);

}  // namespace qv

namespace qv::idx {

// The flags' transformation of a text, as stored keys and search keys get it.
std::string TransformKey(const IndexFile& f, std::string text);
// True when the table has records and stands on its end position (RecNo = RecCount +
// 1). No key is made there: there is no record to key, and a KeyMaker that writes the
// record number in a fixed width may not be able to write that one.
bool AtEndPosition();
// KeyMaker of the slot's index applied to the current record, transformed.
std::string MakeKey(const IndexFile& f);
// The 216 text "Incorrect key length returned by user defined key maker." ... + tail.
[[noreturn]] void WrongKeyLength(const IndexFile& f, const std::string& key,
                                 const std::string& tail);
// MakeKey, failing with WrongKeyLength(tail) when the length is not the key length.
std::string CheckedKey(const IndexFile& f, const std::string& tail);

}  // namespace qv::idx
