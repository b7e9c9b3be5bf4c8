// The registered script functions called as a script calls them, with objects: the input is a
// program that a generator turns into a Lua script, which runs as a task beside the sample's own
// scripts (the main script shows the career's menu). Every function of the installed tables is
// reachable (they are listed from a state they were registered into, so new functions join by
// themselves), with numbers, texts, tables, nil and objects as arguments. Objects come as a
// script gets them, as addresses in text turned into values by StringToPointer: real objects of
// many classes (the script itself, screens, their windows, a render-object tree, a mesh, a
// material, the renderer, another script), stale ones (collected before the script starts),
// forged ones (inside a real object, a heap block that is no object, a global, numbers that
// wrap), and whatever earlier calls returned.
//
// The program, byte by byte: a statement's kind, then its operands.
//   kind % 8 < 6: a call: function (2 bytes), argument count (0 to 6), then each argument's kind
//                 and operand; kind 5 calls without pcall, so an error ends the script
//   kind % 8 = 6: Update(), the end of a frame
//   kind % 8 = 7: the last result handed to a call of its own
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Interface/PInterface.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "WorldFuzzSupport.h"

namespace {

constexpr int MAX_STATEMENTS = 96;
constexpr int SCRIPT_PRIORITY = 30;

const char* const NUMBERS[] = {"0", "1", "-1", "0.5", "20", "450", "1e9", "-1e9", "2147483648", "-2147483649",
                               "(1/0)", "(-1/0)", "(0/0)", "1e300", "65536", "3"};
const char* const TEXTS[] = {"\"\"", "\"menu\"", "\"main\"", "\"quit\"", "\"panel\"", "\"cursor\"", "\"wrong.rdf\"",
                             "\"missing\"", "\"a,b,c\"", "\"idle\"", "\"key_action\"", "\"interface\"",
                             "\"action_listener\"", "\"%s%d%n\"", "string.rep(\"x\", 300)", "\"..\\\\..\\\\x\"",
                             "\"Data\\\\Scripts\\\\list.dat\"", "\"1e400\"", "\"-1\"", "\"career.tga\"", "\"0,1\"",
                             "\"backdrop\"", "\"title_text\"", "\"simple.fx\""};

// The names every installed table registers, in name order.
std::vector<std::string> RegisteredFunctions() {
    std::vector<std::string> names;
    lua_State* state = luaL_newstate();
    RegisterScriptFunctions(state);
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX)) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1))
            names.emplace_back(lua_tostring(state, -2));
        lua_pop(state, 1);
    }
    lua_close(state);
    std::sort(names.begin(), names.end());
    return names;
}

class CProgram {
public:
    CProgram(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool IsAtEnd() const { return m_at >= m_size; }
    unsigned Next() { return m_at < m_size ? m_data[m_at++] : 0u; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The objects an input's script gets by address, and the ones kept alive until it ends.
struct SObjects {
    std::vector<std::string> addresses;
    std::vector<CPRef<CPObject>> held;
    std::string notAnObject = std::string(64, 'n');

    void Add(const void* address) { addresses.push_back(ScriptAddressText(address)); }
    void Hold(CPObject* object) {
        held.emplace_back(object);
        Add(object);
    }

    SObjects() {
        CPRef<CPInterface> screen = new CPInterface();
        screen->Load("menu", 0);
        Hold(screen.Get());
        for (const CPRef<CPWindow>& control : screen->GetControls()) {
            Hold(control.Get());
            break;
        }
        CPRef<CPGameObject> tree;
        if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance())
            tree = library->LoadRenderObject("wrong.rdf", 0, false);
        if (tree) {
            Hold(tree.Get());
            if (CPObject* mesh = tree->GetRepresentation())
                Hold(mesh);
            Add(reinterpret_cast<const char*>(tree.Get()) + 8);
            Add(reinterpret_cast<const char*>(tree.Get()) + 1);
        }
        if (CPRender* render = CPRender::GetInstance()) {
            Hold(render);
            if (render->GetShadowMaterial())
                Hold(render->GetShadowMaterial());
        }
        if (CPScriptManager* scripts = CPScriptManager::GetInstance())
            if (CPRef<CPLuaScript> menu = scripts->GetScript("menu"))
                Hold(menu.Get());
        CPRef<CPGameObject> parent = new CPGameObject("parent");
        parent->AddChild(CPRef<CPGameObject>(new CPGameObject("child")));
        Hold(parent.Get());
        // Stale: made, addressed, released and collected before the script runs.
        {
            CPRef<CPGameObject> gone = new CPGameObject("gone");
            CPRef<CPInterface> goneScreen = new CPInterface();
            CPRef<CPLuaScript> goneScript = new CPLuaScript();
            Add(gone.Get());
            Add(goneScreen.Get());
            Add(goneScript.Get());
        }
        CollectGarbage();
        Add(notAnObject.data());
        Add(&g_deltaTime);
        for (const char* text : {"0", "-1", "9007199254740993", "18446744073709551615", "abc", "4096"})
            addresses.emplace_back(text);
    }
};

std::string Argument(CProgram& program, const SObjects& objects) {
    const unsigned kind = program.Next() % 12;
    const unsigned operand = program.Next();
    switch (kind) {
    case 0: return "nil";
    case 1: return NUMBERS[operand % std::size(NUMBERS)];
    case 2: return TEXTS[operand % std::size(TEXTS)];
    case 3: return operand & 1 ? "true" : "false";
    case 4: return "{}";
    case 9: return "globalObject";
    case 10: return "R[#R - " + std::to_string(operand % 8) + "]";
    case 11: return "function() end";
    default: return "O[" + std::to_string(operand % objects.addresses.size() + 1) + "]";
    }
}

std::string Generate(CProgram& program, const std::vector<std::string>& functions, const SObjects& objects,
                     int* frames) {
    std::string lua = "local O = {}\n";
    for (std::size_t i = 0; i < objects.addresses.size(); ++i)
        lua += "O[" + std::to_string(i + 1) + "] = StringToPointer(\"" + objects.addresses[i] + "\")\n";
    lua += "local R = {}\n"
           "local function keep(ok, ...)\n"
           "  if ok and #R < 64 then for i = 1, select('#', ...) do R[#R + 1] = (select(i, ...)) end end\n"
           "end\n";
    *frames = 1;
    for (int statement = 0; statement < MAX_STATEMENTS && !program.IsAtEnd(); ++statement) {
        const unsigned kind = program.Next() % 8;
        if (kind == 6) {
            lua += "Update()\n";
            ++*frames;
            continue;
        }
        const unsigned index = program.Next() << 8 | program.Next();
        const std::string& function = functions[index % functions.size()];
        std::string arguments;
        if (kind == 7) {
            arguments = "R[#R]";
        } else {
            const unsigned count = program.Next() % 7;
            for (unsigned i = 0; i < count; ++i)
                arguments += (i ? ", " : "") + Argument(program, objects);
        }
        if (kind == 5)
            lua += "keep(true, " + function + "(" + arguments + "))\n";
        else
            lua += "keep(pcall(" + function + (arguments.empty() ? "" : ", " + arguments) + "))\n";
    }
    lua += "Update()\n";
    return lua;
}

worldfuzz::CWorld& World() {
    static worldfuzz::CWorld world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    worldfuzz::CWorld& world = World();
    static const std::vector<std::string> functions = RegisteredFunctions();
    if (functions.empty())
        return 0;
    world.BeginInput();
    {
        SObjects objects;
        CProgram program(data, size);
        int frames = 0;
        world.Data().Write("Data/Scripts/fuzz.lua", Generate(program, functions, objects, &frames));
        CPRef<CPLuaScript> script = new CPLuaScript();
        script->Load("fuzz");
        script->SetPriority(SCRIPT_PRIORITY);
        if (CPRef<CPLuaScript> main = world.Scripts()->GetScript("main")) {
            main->SetPriority(20);
            g_taskKernel->AddTask(main);
        }
        g_taskKernel->AddTask(script);
        world.RunFrames(frames + 1, [](int) { return 1.0f / 60.0f; }, [](int) {});
    }
    world.EndInput();
    return 0;
}
