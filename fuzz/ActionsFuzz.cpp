// Actions.cfg over any bytes. A file the reader accepts survives save, load, save byte for byte:
// the second text written is the first.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Input/NKeyBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteInput("Actions.cfg", data, size);
    CNKeyBindings bindings;
    if (bindings.LoadActions("Actions.cfg") != 0)
        fuzzsupport::Violated("an existing Actions.cfg did not load");
    if (FAILED(bindings.SaveActions("Saved.cfg")))
        fuzzsupport::Violated("Actions.cfg could not be saved");
    const std::string first = fuzzsupport::Folder().Read("Saved.cfg");
    if (first != bindings.FormatActions())
        fuzzsupport::Violated("the saved file is not the formatted text");

    CNKeyBindings reread;
    if (reread.LoadActions("Saved.cfg") != 0)
        fuzzsupport::Violated("a saved Actions.cfg did not load");
    if (reread.FormatActions() != first)
        fuzzsupport::Violated("Actions.cfg changed between two saves");
    if (reread.GetActionList() != bindings.GetActionList())
        fuzzsupport::Violated("the action list changed between two saves");
    return 0;
}
