/*
 * Keeps an edit line's text and redraws it, with a trailing caret, into the entry's text object
 * whenever the text changes.
 */
#include "Interface/PEditBox.h"

#include <algorithm>

#include "Interface/PFontManager.h"
#include "Render/PRenderObject.h"

namespace {

constexpr const char* CARET = "_";

}  // namespace

CPEditBox::CPEditBox(const SPTextEntry& entry, int limit) : m_entry(entry), m_limit(limit) { Rebuild(); }

CPEditBox::CPEditBox(const SPTextEntry& entry, int limit, const std::string& text)
    : m_entry(entry), m_text(text), m_limit(limit) {
    Rebuild();
}

// Clearing the reference gives up the box's hold on its text object.
CPEditBox::~CPEditBox() { m_entry.object = nullptr; }

void CPEditBox::SetText(const std::string& text) {
    m_text = text.substr(0, static_cast<size_t>(std::max(m_limit, 0)));
    Rebuild();
}

void CPEditBox::Rebuild() { BuildText(m_entry.object, m_entry.x, m_entry.y, m_entry.fontName, m_text + CARET); }
