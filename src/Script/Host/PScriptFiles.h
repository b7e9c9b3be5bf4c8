#pragma once

struct lua_State;

// The scripts open files by the rule of every reader of outside data (Platform/System/DataFile.h):
// only a regular file is opened; a fifo, a device or a socket is told in one diagnostic line and
// fails at once as a missing file fails ("No such file or directory"), for reading and writing
// alike. Replaces the functions of the state that open a file by its name: io.open, io.lines,
// io.input and io.output given a name, loadfile and dofile. Everything else they do stays Lua's
// own: their results and errors, the file objects they make, and the names, which are opened as
// the script gives them. Call it once the base and io libraries are open.
void InstallScriptFileOpens(lua_State* state);
