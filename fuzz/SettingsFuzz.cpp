// config.cfg over any bytes. Every input starts from the default settings; whatever the file
// sets, saving, loading that and saving again gives the same bytes.
#include <cstdint>
#include <string>

#include "Core/Base/PSettings.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPSettings settings;
    static const bool hasDefaults = settings.SaveConfig("defaults.cfg");
    if (!hasDefaults)
        fuzzsupport::Violated("the defaults could not be saved");
    settings.LoadConfig("defaults.cfg");

    fuzzsupport::WriteInput("config.cfg", data, size);
    if (!settings.LoadConfig("config.cfg"))
        fuzzsupport::Violated("an existing config.cfg did not open");
    if (!settings.SaveConfig("first.cfg"))
        fuzzsupport::Violated("config.cfg could not be saved");
    const std::string first = fuzzsupport::Folder().Read("first.cfg");
    settings.LoadConfig("first.cfg");
    settings.SaveConfig("second.cfg");
    if (fuzzsupport::Folder().Read("second.cfg") != first)
        fuzzsupport::Violated("config.cfg changed between two saves");
    return 0;
}
