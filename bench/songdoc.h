#pragma once
// A made-up song database for the store benchmarks: the same document on every run, in the
// shape of the real one (numbered song elements, each with some fifteen leaf fields holding
// Romanized lyrics, an English translation, a purport and a few short fields).

#include "xmlstore/xmlfile.h"

#include <cstddef>
#include <string>

namespace vdbench {

struct TSongDocShape {
    int Songs = 5018;
    unsigned long long Seed = 20240611;
};

// Fills `doc` (expected empty) with the songs.
void BuildSongDoc(vdp::TXMLNode& doc, const TSongDocShape& shape = {});

// The text with the quoting a strict XML parser wants: the bare attribute values the store
// writes (V=2 on the root, EN=S on some leaves) get quotation marks.
std::string QuoteBareAttributes(const std::string& text);

// A fresh folder under the system's temporary folder; removed again by RemoveTree.
std::string MakeTempFolder(const char* stem);
void RemoveTree(const std::string& path);

std::string ReadWholeFile(const std::string& path);

// Writes `data` to `path` through a temporary beside it, flushed to the disk and renamed over
// the old file, then flushes the folder (the same steps the store's saves take).
void WriteFileDurably(const std::string& path, const std::string& data);

// Counts the elements of a tree (the root included).
size_t CountNodes(const vdp::TXMLNode& node);

} // namespace vdbench
