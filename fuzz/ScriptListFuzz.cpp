// Script lists ("Data\Scripts\list.dat") over any bytes, read by the script manager beside the
// script files a list may name: one that compiles, one that does not, an empty one and one whose
// name holds a space. Names are filed lower-cased; commands to names and categories of a list
// whose scripts never started go nowhere; the manager's end gives every script its last word.
#include <cstdint>

#include "Core/Base/PObject.h"
#include "FuzzSupport.h"
#include "Script/Host/PScriptManager.h"

namespace {

void PrepareFolder() {
    static const bool isPrepared = [] {
        const CTempDir& folder = fuzzsupport::Folder();
        folder.Write("Data/Scripts/main.lua", "local count = 0\nwhile true do count = count + 1 Update() end\n");
        folder.Write("Data/Scripts/broken.lua", "while true do Update( end");
        folder.Write("Data/Scripts/empty.lua", "");
        folder.Write("Data/Scripts/quoted name.lua", "return 1\n");
        return true;
    }();
    (void)isPrepared;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareFolder();
    fuzzsupport::WriteInput("Data/Scripts/list.dat", data, size);
    {
        CPScriptManager manager;
        manager.LoadList();
        if (manager.GetScript("Main") || manager.GetScript("BROKEN"))
            fuzzsupport::Violated("a name was filed with upper-case letters");
        manager.SendCommandByName("main", "key", "1");
        manager.SendCommandByCategory("interface", "mouse_move", "0.50,0.25");
    }
    CollectGarbage();
    return 0;
}
