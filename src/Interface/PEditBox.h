#pragma once
#include <string>

#include "Core/Base/PObject.h"
#include "Interface/SPTextEntry.h"

// A line of text typed by the player, drawn through its own text object in a bitmap font with
// the caret "_" after the last character. The entry's text field is not used: the box keeps its
// text itself. The screen files it by name; the script functions edit it.
class CPEditBox : public CPObject {
public:
    // Empty text; builds the entry's text object with just the caret.
    CPEditBox(const SPTextEntry& entry, int limit);
    // That text, as given (the limit applies to editing only); builds it followed by the caret.
    CPEditBox(const SPTextEntry& entry, int limit, const std::string& text);
    ~CPEditBox() override;
    CPEditBox(const CPEditBox&) = delete;
    CPEditBox& operator=(const CPEditBox&) = delete;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPEditBox"; }

    const SPTextEntry& GetEntry() const { return m_entry; }
    const std::string& GetText() const { return m_text; }
    // The largest text length the editing functions accept.
    int GetLimit() const { return m_limit; }
    // Keeps the first GetLimit() characters of the text (none for a limit of 0 or less) and
    // rebuilds the glyphs with the caret.
    void SetText(const std::string& text);
    // Builds the text object from the entry's font and position and the text followed by "_".
    void Rebuild();

private:
    SPTextEntry m_entry;
    std::string m_text;
    int m_limit;
};
