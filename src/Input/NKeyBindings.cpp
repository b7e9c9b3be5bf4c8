/*
 * Loads, writes and edits the key bindings. LoadActions fills the keyboard table by key code, the
 * numeric table by decimal code, and the action map and list by action. FormatActions and
 * SaveActions write the map back in list order, and SetAction edits only the map. The tables are
 * what the input task reads, so a SetAction edit reaches them only after a write and a new load.
 */
#include "Input/NKeyBindings.h"

#include <cerrno>
#include <cstdlib>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/POutputFile.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Input/KeyNames.h"
#include "Platform/System/PathResolver.h"

namespace {

// Shared empty record returned for codes outside the tables and for list entries missing from the
// map; references to it stay valid for the whole process.
const CPKeyBinding UNBOUND;

// The field as written: in a form the reader splits, unquotes and keeps exactly as it is.
std::string FileField(const std::string& text) {
    return CPTokenizer::QuoteField(text, ";,");
}

// As atoi reads it, but with the value kept in a long so that overflow is seen, not wrapped.
long ReadDecimal(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // An out-of-range value gives -1, which the numeric range checks reject like any negative
    // code.
    return errno == ERANGE ? -1 : value;
}

}

CPKeyBinding::CPKeyBinding(const std::string& keyText, const std::string& text, bool isNumeric)
    : keyText(keyText), text(text), isBound(true), isNumeric(isNumeric) {
    if (isNumeric) {
        // The byte keeps the low eight bits of the value, so "300" gives 44.
        code = static_cast<std::uint8_t>(ReadDecimal(keyText));
    } else {
        const int found = FindKeyCode(keyText);
        code = static_cast<std::uint8_t>(found < 0 ? 0 : found);
    }
}

int CNKeyBindings::LoadActions(const std::string& fileName) {
    // Scripts name the file: it must not reach outside the game's folder.
    if (!IsContainedFileName(fileName)) {
        LogWarning("Input", "%s: the name leaves the game folder, not read", QuoteForLog(fileName).c_str());
        return E_INVALIDARG;
    }
    CPInputFile file(fileName, false);
    const HRESULT result = file.Load();
    if (FAILED(result))
        return result;

    // Reset only after the file has loaded, so a failed read leaves every table as it was.
    m_keyboard.fill(CPKeyBinding());
    m_actionMap.clear();
    m_actionList.clear();

    CPTextReader reader(file.GetData(), file.GetSize());
    std::string line;
    while (reader.ReadLine(line)) {
        std::string fields[4];
        // Missing fields stay empty: a line with no fourth field counts as not numeric, and one
        // with no third field looks up an empty key name.
        CPTokenizer tokenizer(line, ";", true);
        for (std::string& field : fields)
            if (!tokenizer.NextToken(field))
                break;
        const std::string& action = fields[0];
        const std::string& label = fields[1];
        const std::string& key = fields[2];

        if (fields[3] == "true") {
            // A code the numeric table has no room for fills no record, but the line stays in
            // the action map and list, so that the next write keeps it.
            const long number = ReadDecimal(key);
            if (number < 0 || number >= NUMERIC_BINDINGS) {
                LogWarning("Input", "%s: action %s: numeric code %s is outside 0 to %d, it binds nothing",
                           fileName.c_str(), QuoteForLog(action).c_str(), QuoteForLog(key).c_str(),
                           NUMERIC_BINDINGS - 1);
            } else {
                CPKeyBinding& numeric = m_numeric[static_cast<std::size_t>(number)];
                numeric = CPKeyBinding(key, action, true);
                // The numeric table keeps only the action name and the code.
                numeric.keyText.clear();
            }
            // The map holds the label and the code as the constructor read it; FormatActions
            // writes that code in decimal, so "007" is written back as "7".
            m_actionMap[action] = CPKeyBinding(key, label, true);
        } else {
            const int code = FindKeyCode(key);
            if (code < 0) {
                LogWarning("Input", "%s: action %s: no key is named %s, it binds no key", fileName.c_str(),
                           QuoteForLog(action).c_str(), QuoteForLog(key).c_str());
            } else {
                CPKeyBinding& record = m_keyboard[static_cast<std::size_t>(code)];
                record.keyText = key;
                record.text = action;
                record.isBound = true;
                record.isNumeric = false;
                record.code = static_cast<std::uint8_t>(code);
            }
            m_actionMap[action] = CPKeyBinding(key, label, false);
        }
        // Every line read adds its action here, bound or not, duplicates included.
        m_actionList.push_back(action);
    }
    return 0;
}

std::string CNKeyBindings::FormatActions() const {
    std::string text;
    for (const std::string& action : m_actionList) {
        const auto found = m_actionMap.find(action);
        const CPKeyBinding& record = found != m_actionMap.end() ? found->second : UNBOUND;
        // Numeric records write the stored byte, not the text read. For example, action "jump"
        // with label "Jump" and key "Space", not numeric, gives "jump;Jump;Space;false" followed
        // by CR LF.
        const std::string key = record.isNumeric ? std::to_string(static_cast<unsigned>(record.code)) : record.keyText;
        text += FileField(action) + ";" + FileField(record.text) + ";" + FileField(key) + ";" +
                (record.isNumeric ? "true" : "false") + "\r\n";
    }
    return text;
}

HRESULT CNKeyBindings::SaveActions(const std::string& fileName) const {
    const std::string text = FormatActions();
    CPOutputFile file(fileName, false);
    file.Write(text.data(), static_cast<DWORD>(text.size()));
    return file.Save();
}

void CNKeyBindings::SetAction(const std::string& label, const std::string& keyName, bool) {
    for (auto& [action, record] : m_actionMap) {
        if (record.keyText == keyName) {
            // The holder keeps its label but takes the undefined key's name, and the constructor
            // looks up its code.
            CPKeyBinding released(UNDEFINED_KEY_NAME, record.text, false);
            record = released;
            break;
        }
    }
    for (auto& [action, record] : m_actionMap) {
        if (record.text != label)
            continue;
        const int code = FindKeyCode(keyName);
        if (code >= 0) {
            record.keyText = keyName;
            record.code = static_cast<std::uint8_t>(code);
        }
        // Only the first action with the label is examined, whether or not the key name was found.
        return;
    }
}

const CPKeyBinding& CNKeyBindings::GetKeyboardBinding(int code) const {
    if (code < 0 || code >= KEYBOARD_BINDINGS)
        return UNBOUND;
    return m_keyboard[static_cast<std::size_t>(code)];
}

const CPKeyBinding& CNKeyBindings::GetNumericBinding(int number) const {
    if (number < 0 || number >= NUMERIC_BINDINGS)
        return UNBOUND;
    return m_numeric[static_cast<std::size_t>(number)];
}
