// Script files over any bytes, loaded as "Data\Scripts\fuzz.lua": compiled into a fresh state
// with the game's libraries and functions, never run (a script may call anything the game
// offers). Loading always succeeds as an object, compiled or not.
#include <cstdint>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "FuzzSupport.h"
#include "Script/Host/PLuaScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteInput("Data/Scripts/fuzz.lua", data, size);
    {
        CPRef<CPLuaScript> script(new CPLuaScript());
        if (script->Load("fuzz") != 0)
            fuzzsupport::Violated("an existing script file did not load");
    }
    CollectGarbage();
    return 0;
}
