#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "Input/PKeyBinding.h"
#include "Platform/System/WinTypes.h"

// The key bindings of the input task and their file, Actions.cfg.
//
// Actions.cfg: text read as a loose file, else from the packs, never unscrambled, with the
// common text conventions ("//" lines and comment blocks dropped, lines trimmed, empty lines
// skipped). One binding per line, fields separated by ";" with double-quote quoting:
//   action name ; label ; key name, or a decimal code for a numeric line ; "true" for a numeric line
// Key names are those of Input/KeyNames.h, compared exactly.
class CNKeyBindings {
public:
    static constexpr int KEYBOARD_BINDINGS = 256;
    static constexpr int NUMERIC_BINDINGS = 128;

    // Replaces the bindings with the file's. 0, or the negative file result when the file
    // cannot be read or its name leaves the game folder (a "..", a leading separator, a drive;
    // E_INVALIDARG, logged): everything then stays as it was. Every keyboard record is reset first; the
    // numeric table is not. A later line for the same key, or for the same action, replaces the
    // earlier one in that table, while the action list keeps one entry per line. Lines that
    // cannot bind are logged and still enter the action map and list: a key name that no key
    // has binds no key, a numeric code outside 0 to 127 fills no numeric record.
    int LoadActions(const std::string& fileName);

    // The text of Actions.cfg: one "action;label;key;flag" CR LF line per entry of the action
    // list, in order, from the action map's record of that name. The key is the record's key
    // text, or for a numeric record its code in decimal with the flag "true" (else "false").
    // Every field reads back the same: one holding ";", "," or a double quote is written in
    // double quotes, inner quotes doubled, and a "//", "/*" or "*/" in a field (which would drop
    // the line) is split by a quote character (CPTokenizer::QuoteField). So any text this reads
    // gives, written, read and written again, the same bytes.
    std::string FormatActions() const;
    // Writes FormatActions to the file (unscrambled, replacing it in one piece). 0, or E_FAIL
    // with the old file left as it was.
    HRESULT SaveActions(const std::string& fileName) const;

    // Rebinds, in the action map only, the action with that label to the named key: the first
    // action whose key text is that name (in order of action name) loses it to "undefined key"
    // (code 0, not numeric), then the first action with that label takes the key name and its
    // code. A name that is no key's leaves the labelled action unchanged; a label that matches
    // no action changes at most the previous holder of the key. The flag is not used. The keys
    // the task reacts to change when the file is written and read again.
    void SetAction(const std::string& label, const std::string& keyName, bool flag);

    // Codes outside the tables give an unbound record.
    const CPKeyBinding& GetKeyboardBinding(int code) const;
    const CPKeyBinding& GetNumericBinding(int number) const;
    // By action name; the record's text is the label.
    const std::map<std::string, CPKeyBinding>& GetActionMap() const { return m_actionMap; }
    // Action names in the order of the file's lines, one per line.
    const std::vector<std::string>& GetActionList() const { return m_actionList; }

private:
    std::array<CPKeyBinding, KEYBOARD_BINDINGS> m_keyboard;
    std::array<CPKeyBinding, NUMERIC_BINDINGS> m_numeric;
    // Ordered by name, so that "the first action" of SetAction is the same on every run.
    std::map<std::string, CPKeyBinding> m_actionMap;
    std::vector<std::string> m_actionList;
};
