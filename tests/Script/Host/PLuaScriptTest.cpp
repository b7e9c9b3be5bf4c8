#include "Script/Host/PLuaScript.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Core/Base/PLog.h"
#include "Script/ScriptTestSupport.h"
#include "Support/FileFaults.h"

namespace {

using scripttest::Records;
using scripttest::ScriptFixture;

class PLuaScript : public ScriptFixture {
protected:
    static std::string Substitute(std::string text, const std::string& name) {
        for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$'))
            text.replace(at, 1, name);
        return text;
    }
};

// How each way of ending a slice decides whether the script is resumed again, and that a script
// that fails ends alone while the others run on. Every script records its name once per resume.
TEST_F(PLuaScript, SliceEndingsDecideFurtherResumes) {
    const struct {
        const char* name;
        const char* text;
        int resumes;        // over three frames
        bool isFinished;
        bool survives;      // still listed and not stopping
    } cases[] = {
        {"loop", "while true do Record('$') Update() end", 3, false, true},
        {"update_in_function", "local function f() Update() end while true do Record('$') f() end",
         3, false, true},
        {"collects_garbage", "while true do collectgarbage('collect') Record('$') Update() end",
         3, false, true},
        {"returns", "Record('$')", 1, true, true},
        {"bare_yield", "while true do Record('$') coroutine.yield() end", 1, true, true},
        {"yields_eight", "while true do Record('$') coroutine.yield(8) end", 1, true, true},
        {"yields_seven_and_more", "while true do Record('$') coroutine.yield(7.9) end", 3, false, true},
        {"runtime_error", "Record('$') Undefined() Update()", 1, true, false},
        {"argument_error", "Record('$') Record({}) Update()", 1, true, false},
        {"error_without_message", "Record('$') error({}) Update()", 1, true, true},
        {"syntax_error", "Record('$') Update( while", 0, true, false},
    };
    std::vector<CPRef<CPLuaScript>> scripts;
    for (const auto& c : cases) {
        WriteScript(c.name, Substitute(c.text, c.name));
        scripts.push_back(LoadScript(c.name));
        ASSERT_TRUE(m_kernel->AddTask(scripts.back()));
    }

    RunFrames(3);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(std::count(Records().begin(), Records().end(), cases[i].name), cases[i].resumes);
        EXPECT_EQ(scripts[i]->IsFinished(), cases[i].isFinished);
        EXPECT_EQ(Survived(scripts[i]), cases[i].survives);
    }
}

// Commands come out oldest first; one sent during the slice, even to the script itself, joins
// the back of the line and leaves the command being worked on untouched.
TEST_F(PLuaScript, TakesQueuedCommandsInOrder) {
    WriteScript("reader", R"(
        while true do
            while NextCommand(globalObject) do
                local c = CurrentCommand(globalObject)
                Record(c)
                if c == "first:a|b" then
                    SendToSelf(globalObject, "self", "x")
                    Record(CurrentCommand(globalObject))
                end
            end
            Record("slice")
            Update()
        end)");
    CPRef<CPLuaScript> script = LoadScript("reader");
    script->PushMessage({"first", {"a", "b"}});
    script->PushMessage({"second", {}});
    ASSERT_TRUE(m_kernel->AddTask(script));

    RunFrames(2);

    const std::vector<std::string> want = {"first:a|b", "first:a|b", "second", "self:x", "slice", "slice"};
    EXPECT_EQ(Records(), want);
    EXPECT_EQ(script->GetCurrentMessage(), nullptr);
}

// A script stopped while suspended in "Update" continues there when added again, with the
// commands queued meanwhile; a script whose chunk has ended fails its next slice instead.
TEST_F(PLuaScript, RestartContinuesAfterUpdate) {
    WriteScript("counter", R"(
        local n = 0
        while true do
            n = n + 1
            while NextCommand(globalObject) do Record(CurrentCommand(globalObject)) end
            Record("frame" .. n)
            Update()
        end)");
    WriteScript("once", "Record('once')");
    CPRef<CPLuaScript> counter = LoadScript("counter");
    CPRef<CPLuaScript> once = LoadScript("once");
    ASSERT_TRUE(m_kernel->AddTask(counter));
    EXPECT_FALSE(m_kernel->AddTask(counter)) << "a running script is not added twice";
    ASSERT_TRUE(m_kernel->AddTask(once));
    RunFrames(2);
    ASSERT_FALSE(counter->IsRunning());

    counter->PushMessage({"later", {}});
    ASSERT_TRUE(m_kernel->AddTask(counter));
    ASSERT_TRUE(m_kernel->AddTask(once));
    RunFrames(1);

    const std::vector<std::string> want = {"frame1", "once", "frame2", "later", "frame3"};
    EXPECT_EQ(Records(), want);
    EXPECT_FALSE(Survived(once));
}

// Scripts take their place among the other tasks by priority; equal priorities keep the order
// in which they were added.
TEST_F(PLuaScript, RunsInPriorityOrderWithOtherTasks) {
    for (const char* name : {"early", "late", "tie"})
        WriteScript(name, Substitute("while true do Record('$') Update() end", name));
    CPRef<CPLuaScript> early = LoadScript("early");
    CPRef<CPLuaScript> late = LoadScript("late");
    CPRef<CPLuaScript> tie = LoadScript("tie");
    early->SetPriority(20);
    late->SetPriority(450);
    tie->SetPriority(20);
    ASSERT_TRUE(m_kernel->AddTask(late));
    ASSERT_TRUE(m_kernel->AddTask(CPRef<CPTask>(new scripttest::CRecordingTask("task400", 400))));
    ASSERT_TRUE(m_kernel->AddTask(early));
    ASSERT_TRUE(m_kernel->AddTask(CPRef<CPTask>(new scripttest::CRecordingTask("task12", 12))));
    ASSERT_TRUE(m_kernel->AddTask(tie));

    RunFrames(2);

    const std::vector<std::string> frame = {"task12", "early", "tie", "task400", "late"};
    std::vector<std::string> want = frame;
    want.insert(want.end(), frame.begin(), frame.end());
    EXPECT_EQ(Records(), want);
}

// The state offers the libraries the scripts were written for, with their Lua 5.0 names, and
// nothing that reaches beyond them.
TEST_F(PLuaScript, OpensTheScriptLibrariesOnly) {
    const std::map<std::string, std::string> want = {
        {"coroutine.resume", "function"}, {"io.open", "function"}, {"os.time", "function"},
        {"string.gfind", "function"},     {"math.mod", "function"}, {"table.getn", "function"},
        {"loadstring", "function"},       {"debug", "nil"},        {"package", "nil"},
        {"loadlib", "nil"},               {"globalObject", "userdata"},
    };
    std::string text = "local function kind(path) local v = _G\n"
                       "  for part in string.gfind(path, '[^.]+') do v = v and v[part] end\n"
                       "  return type(v) end\n";
    for (const auto& entry : want)
        text += "Record('" + entry.first + "=' .. kind('" + entry.first + "'))\n";
    WriteScript("main", text);
    CPRef<CPLuaScript> script = LoadScript("main");
    EXPECT_EQ(script->GetClassName(), "CPLuaScript-main");
    ASSERT_TRUE(m_kernel->AddTask(script));

    RunFrames(1);

    std::vector<std::string> expected;
    for (const auto& entry : want)
        expected.push_back(entry.first + "=" + entry.second);
    EXPECT_EQ(Records(), expected);
}

// The functions by which a script opens a file by its name take a fifo as a missing file, at
// once, and tell it in one line; a file they open as Lua's own do (what they give, append,
// iterate, close, and the chunk name and line numbers of a loaded file).
TEST_F(PLuaScript, AScriptsOwnFileOpensTakeAFifoAsMissingAtOnce) {
    const std::string missing = ": No such file or directory";
    const struct {
        const char* name;
        const char* text;   // the file's
        const char* body;   // of run(P), for P the file, then the fifo
        std::string fromFile;
        std::string fromFifo;   // a part of what the fifo gives, after $ for the fifo's path
    } cases[] = {
        {"io.open to read", "one\ntwo\n",
         "local f, m = io.open(P, 'rb') if not f then return 'nil|' .. m end local t = f:read('*a') f:close() return t",
         "one\ntwo\n", "nil|$" + missing},
        {"io.open to append", "one\n",
         "local f, m = io.open(P, 'a') if not f then return 'nil|' .. m end local at = f:seek('cur') f:write('two\\n') "
         "f:close() local r = io.open(P, 'rb') local t = r:read('*a') r:close() return at .. '|' .. t",
         "4|one\ntwo\n", "nil|$" + missing},
        {"io.open to write", "old\n",
         "local f, m = io.open(P, 'w') if not f then return 'nil|' .. m end f:write('new') f:close() "
         "local r = io.open(P) local t = r:read('*a') r:close() return t",
         "new", "nil|$" + missing},
        {"io.lines", "one\ntwo\n",
         "local it, n, last = io.lines(P), 0 for l in it do n = n + 1 last = l end "
         "local ok, e = pcall(it) return n .. ' ' .. last .. '|' .. tostring(e)",
         "2 two|file is already closed", "bad argument #1 to 'lines' ($" + missing + ")"},
        {"io.input", "one\n",
         "local old = io.input() io.input(P) local t = io.read('*a') io.input():close() io.input(old) return t",
         "one\n", "bad argument #1 to 'input' ($" + missing + ")"},
        {"io.output", "old\n",
         "local old = io.output() io.output(P) io.write('new') io.output():close() io.output(old) "
         "local r = io.open(P) local t = r:read('*a') r:close() return t",
         "new", "bad argument #1 to 'output' ($" + missing + ")"},
        {"loadfile", "#!/bin/lua\nlocal a = ...\nreturn 'loaded ' .. a\n",
         "local f, m = loadfile(P) if not f then return 'nil|' .. m end return f('x')",
         "loaded x", "nil|cannot open $" + missing},
        {"dofile", "#!/bin/lua\n\nerror('here')\n", "return dofile(P)", "error|$:3: here",
         "error|cannot open $" + missing},
    };
    std::vector<std::string> lines;
    // The script's own lines: the kernel adds its report of the objects still held at its end.
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) {
        if (line.rfind("[Script] ", 0) == 0)
            lines.push_back(line);
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_temp.Host("row"));
        const std::string file = m_temp.Write("row/file.txt", c.text);
        const std::string fifo = m_temp.Host("row/fifo");
        ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, fifo));
        const std::string name = "files" + std::to_string(i);
        WriteScript(name, "local FILE, FIFO = [[" + file + "]], [[" + fifo + "]]\n"
                          "local function run(P) " + c.body + " end\n"
                          "for _, P in ipairs({FILE, FIFO}) do\n"
                          "  local ok, r = pcall(run, P)\n"
                          "  Record((ok and '' or 'error|') .. tostring(r))\n"
                          "end\n");
        CPRef<CPLuaScript> script = LoadScript(name);
        ASSERT_TRUE(m_kernel->AddTask(script));
        Records().clear();
        lines.clear();
        EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, fifo, [&] { RunFrames(1); }))
            << "the script waited on the fifo";
        ASSERT_EQ(Records().size(), 2u);
        EXPECT_EQ(Records()[0], Substitute(c.fromFile, file));
        EXPECT_NE(Records()[1].find(Substitute(c.fromFifo, fifo)), std::string::npos) << Records()[1];
        EXPECT_EQ(lines, std::vector<std::string>{"[Script] \"" + fifo + "\" is a fifo, not a file: taken as missing"});
        EXPECT_EQ(filefaults::TypeAt(fifo), std::filesystem::file_type::fifo);
    }
    GetLog()->SetSink(previous);
}

// Lua 5.1 would run bytecode it does not verify; scripts are compiled from their text only.
TEST_F(PLuaScript, PrecompiledChunksDoNotCompile) {
    lua_State* compiler = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(compiler, "Record('precompiled') Update()"), 0);
    std::string chunk;
    lua_dump(compiler, [](lua_State*, const void* bytes, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    }, &chunk);
    lua_close(compiler);
    WriteScript("precompiled", chunk);
    CPRef<CPLuaScript> script = LoadScript("precompiled");
    ASSERT_TRUE(m_kernel->AddTask(script));

    RunFrames(2);

    EXPECT_EQ(std::count(Records().begin(), Records().end(), "precompiled"), 0);
    EXPECT_TRUE(script->IsFinished());
    EXPECT_FALSE(Survived(script));
}

TEST_F(PLuaScript, MissingFileFailsTheLoad) {
    CPRef<CPLuaScript> script(new CPLuaScript);
    EXPECT_LT(script->Load("absent"), 0);
}

// A script that gives up the last reference to itself during its slice finishes the slice; the
// collector frees it afterwards.
TEST_F(PLuaScript, ReleasedDuringOwnSliceFinishesIt) {
    WriteScript("self_drop", "Record('before') DropSelf(globalObject) Record('after') Update() Record('never')");
    CPRef<CPLuaScript> loaded = LoadScript("self_drop");
    scripttest::HeldScript() = loaded;
    CPLuaScript* script = loaded.Get();
    loaded = nullptr;
    ASSERT_TRUE(script->Start());

    script->Update();

    EXPECT_TRUE(IsLiveObject(script)) << "still valid until the collection";
    EXPECT_FALSE(script->IsFinished());
    CollectGarbage();
    EXPECT_FALSE(IsLiveObject(script));
    const std::vector<std::string> want = {"before", "after"};
    EXPECT_EQ(Records(), want);
}

}
