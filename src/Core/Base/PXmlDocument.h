#pragma once
#include <cstddef>
#include <string>

#include <tinyxml.h>

// Description documents are read through the engine's files, so that they come from loose
// files or from the packs like every other data file.

// Replaces the document's content with the file at the path (loose file first, then the
// packs; never unscrambled) and sets the document's value to the path. A file that cannot be
// read records TinyXML's "Failed to open file" error; an empty file gives false with no error
// set. True when the text parsed without error.
bool LoadXmlDocument(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding);

// Parses the bytes into the document as LoadXmlDocument parses a file's content: the text ends
// at the first zero byte; no bytes give false with no error set. Elements nested more than a
// thousand deep are refused with TinyXML's generic error and a log line (the parser would run
// out of stack). The document's nodes are not removed first. True when the text parsed without
// error.
bool ParseXmlBytes(TiXmlDocument& document, const char* bytes, std::size_t size, TiXmlEncoding encoding);
