#include "Script/Host/PScriptFunctions.h"

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "Core/Base/PObject.h"

namespace {

const SPScriptFunction* s_tables[static_cast<int>(ScriptFunctionTable::COUNT)] = {};

// Per object, the references taken for the scripts and not yet given back. An entry lives only
// while its count is above 0, and that count keeps the object alive.
std::unordered_map<CPObject*, int>& ScriptReferences() {
    static std::unordered_map<CPObject*, int> references;
    return references;
}

}

void SetScriptFunctionTable(ScriptFunctionTable which, const SPScriptFunction* table) {
    s_tables[static_cast<int>(which)] = table;
}

void RegisterScriptFunctions(lua_State* state) {
    for (const SPScriptFunction* table : s_tables) {
        if (!table)
            continue;
        for (const SPScriptFunction* entry = table; entry->name; ++entry) {
            lua_pushstring(state, entry->name);
            lua_pushcclosure(state, entry->function, 0);
            lua_settable(state, LUA_GLOBALSINDEX);
        }
    }
}

void ScriptTakeReference(CPObject* object) {
    if (!object)
        return;
    object->AddRef();
    ++ScriptReferences()[object];
}

bool ScriptGiveBackReference(CPObject* object) {
    auto& references = ScriptReferences();
    const auto held = references.find(object);
    if (held == references.end())
        return false;
    if (--held->second == 0)
        references.erase(held);
    object->Release();
    return true;
}

void ScriptGiveBackAllReferences() {
    // Taken out first: a release that reaches the collector later cannot touch the table.
    std::unordered_map<CPObject*, int> references;
    references.swap(ScriptReferences());
    for (const auto& [object, count] : references)
        for (int i = 0; i < count; ++i)
            object->Release();
}

CPObject* ScriptToObject(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    return ScriptAddressToObject(lua_touserdata(state, index));
}

CPObject* ScriptAddressToObject(const void* address) {
    // Only after the registry has vouched for the address may it be treated as an object.
    if (!address || !IsLiveObject(address))
        return nullptr;
    return static_cast<CPObject*>(const_cast<void*>(address));
}

std::string ScriptAddressText(const void* address) {
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId64,
                  static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(address)));
    return text;
}

void* ScriptTextToAddress(const char* text) {
    if (!text)
        return nullptr;
    // Parsed by hand rather than with strtoll so that an overlong number wraps instead of
    // clamping, as atoi does, and no errno is involved.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool isNegative = false;
    if (*p == '+' || *p == '-')
        isNegative = *p++ == '-';
    std::uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (isNegative)
        value = 0 - value;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}
