#include "Script/Host/PScriptFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "Platform/System/DataFile.h"

// The io library of Lua 5.1 keeps an open file as a userdata holding a FILE*, under the metatable
// registered as LUA_FILEHANDLE, with an environment whose "__close" field closes it (io.close and
// the collector call that). A userdata takes the environment of the C function that makes it:
// the replacements that make file objects are given the io functions' own environment, so their
// files are closed exactly as the library's are.

namespace {

constexpr const char* TAG = "Script";

// A closed file object of the io library, on top of the stack.
std::FILE** NewFile(lua_State* state) {
    auto** file = static_cast<std::FILE**>(lua_newuserdata(state, sizeof(std::FILE*)));
    *file = nullptr;
    luaL_getmetatable(state, LUA_FILEHANDLE);
    lua_setmetatable(state, -2);
    return file;
}

// The file object (left on top of the stack), or an error raised against argument arg with the
// file's name and errno's text, as the library raises it.
void OpenFileObject(lua_State* state, int arg, const char* name, const char* mode) {
    std::FILE** file = NewFile(state);
    *file = OpenDataFile(TAG, name, mode);
    if (*file)
        return;
    lua_pushfstring(state, "%s: %s", name, std::strerror(errno));
    luaL_argerror(state, arg, lua_tostring(state, -1));
}

// Calls the replaced function (upvalue 1) with this call's arguments; its results.
int CallReplaced(lua_State* state) {
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// io.open(name [, mode]): the file, or nil, the message and the error number.
int ScriptIoOpen(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    const char* mode = luaL_optstring(state, 2, "r");
    std::FILE** file = NewFile(state);
    *file = OpenDataFile(TAG, name, mode);
    if (*file)
        return 1;
    const int error = errno;
    lua_pushnil(state);
    lua_pushfstring(state, "%s: %s", name, std::strerror(error));
    lua_pushinteger(state, error);
    return 3;
}

// io.lines(name): an iterator over the file's lines that closes the file at its end. Without a
// name it goes over the default input, which is the library's business.
int ScriptIoLines(lua_State* state) {
    if (lua_isnoneornil(state, 1))
        return CallReplaced(state);
    const char* name = luaL_checkstring(state, 1);
    OpenFileObject(state, 1, name, "r");
    // The file's own iterator (upvalues: the file, then whether to close it at the end), told
    // to close it as the library's io.lines tells it.
    lua_getfield(state, -1, "lines");
    lua_pushvalue(state, -2);
    lua_call(state, 1, 1);
    lua_pushboolean(state, 1);
    lua_setupvalue(state, -2, 2);
    return 1;
}

// io.input(x) and io.output(x): a name is opened here and handed on as the file it names.
int SetDefaultFile(lua_State* state, const char* mode) {
    const int type = lua_type(state, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        const char* name = lua_tostring(state, 1);
        OpenFileObject(state, 1, name, mode);
        lua_replace(state, 1);
        lua_settop(state, 1);
    }
    return CallReplaced(state);
}

int ScriptIoInput(lua_State* state) {
    return SetDefaultFile(state, "r");
}

int ScriptIoOutput(lua_State* state) {
    return SetDefaultFile(state, "w");
}

// Hands the chunk's text to the compiler in pieces, as the library's own file loader does: a
// first line starting with '#' is dropped and an empty line given in its place, so that line
// numbers stay.
struct SChunkReader {
    std::FILE* file;
    bool isLineOwed;
    char buffer[LUAL_BUFFERSIZE];
};

const char* ReadChunk(lua_State*, void* data, std::size_t* size) {
    auto* reader = static_cast<SChunkReader*>(data);
    if (reader->isLineOwed) {
        reader->isLineOwed = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(reader->file))
        return nullptr;
    *size = std::fread(reader->buffer, 1, sizeof reader->buffer, reader->file);
    return *size > 0 ? reader->buffer : nullptr;
}

// Leaves the message "cannot <what> <name>: <error>" in place of the chunk name at nameIndex.
int FileError(lua_State* state, const char* what, int nameIndex, int error) {
    const char* name = lua_tostring(state, nameIndex) + 1;
    lua_pushfstring(state, "cannot %s %s: %s", what, name, std::strerror(error));
    lua_remove(state, nameIndex);
    return LUA_ERRFILE;
}

// Compiles the named file as luaL_loadfile does: 0 and the chunk on the stack, or an error
// status and its message.
int LoadFile(lua_State* state, const char* name) {
    lua_pushfstring(state, "@%s", name);
    const int nameIndex = lua_gettop(state);
    SChunkReader reader{OpenDataFile(TAG, name, "r"), false, {}};
    if (!reader.file)
        return FileError(state, "open", nameIndex, errno);
    int c = std::getc(reader.file);
    if (c == '#') {
        reader.isLineOwed = true;
        while ((c = std::getc(reader.file)) != EOF && c != '\n') {
        }
        if (c == '\n')
            c = std::getc(reader.file);
    }
    std::ungetc(c, reader.file);
    const int status = lua_load(state, ReadChunk, &reader, lua_tostring(state, nameIndex));
    const bool isReadError = std::ferror(reader.file) != 0;
    const int readError = errno;
    std::fclose(reader.file);
    if (isReadError) {
        lua_settop(state, nameIndex);
        return FileError(state, "read", nameIndex, readError);
    }
    lua_remove(state, nameIndex);
    return status;
}

// loadfile(name): the compiled chunk, or nil and the message. Without a name: the standard input.
int ScriptLoadfile(lua_State* state) {
    if (lua_isnoneornil(state, 1))
        return CallReplaced(state);
    const char* name = luaL_checkstring(state, 1);
    if (LoadFile(state, name) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// dofile(name): runs the file's chunk and returns its results; an error in loading is raised.
int ScriptDofile(lua_State* state) {
    if (lua_isnoneornil(state, 1))
        return CallReplaced(state);
    const char* name = luaL_checkstring(state, 1);
    const int top = lua_gettop(state);
    if (LoadFile(state, name) != 0)
        lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - top;
}

// Replaces table[name] (the table at tableIndex) with function, which gets the replaced one as
// its upvalue and, when environment is not 0, the table at that index as its environment.
void Replace(lua_State* state, int tableIndex, const char* name, lua_CFunction function, int environment) {
    lua_getfield(state, tableIndex, name);
    lua_pushcclosure(state, function, 1);
    if (environment != 0) {
        lua_pushvalue(state, environment);
        lua_setfenv(state, -2);
    }
    lua_setfield(state, tableIndex, name);
}

}

void InstallScriptFileOpens(lua_State* state) {
    const int top = lua_gettop(state);
    lua_getfield(state, LUA_GLOBALSINDEX, "io");
    const int io = lua_gettop(state);
    lua_getfield(state, io, "open");
    lua_getfenv(state, -1);
    const int ioEnvironment = lua_gettop(state);
    Replace(state, io, "open", ScriptIoOpen, ioEnvironment);
    Replace(state, io, "lines", ScriptIoLines, ioEnvironment);
    Replace(state, io, "input", ScriptIoInput, ioEnvironment);
    Replace(state, io, "output", ScriptIoOutput, ioEnvironment);
    Replace(state, LUA_GLOBALSINDEX, "loadfile", ScriptLoadfile, 0);
    Replace(state, LUA_GLOBALSINDEX, "dofile", ScriptDofile, 0);
    lua_settop(state, top);
}
