#include "Level/Race/PSaveGames.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/POutputFile.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PSaveFile.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"

namespace {

// Both spellings name one folder: paths are resolved without regard to letter case.
constexpr const char* SAVE_FOLDER = "DATA\\Saves\\";

CPSaveGames::Clock s_clock;

SYSTEMTIME Now() {
    if (s_clock)
        return s_clock();
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

std::string SlotPath(int slot) {
    return SAVE_FOLDER + CPSaveGames::SlotFileName(slot);
}

// What the slot's path holds when it is something other than a file (links followed). A path
// that cannot be looked at (a loop of links) holds none: a write replaces the link itself.
NonFileKind SlotKind(int slot) {
    return NonFileKindAt(ResolveReadPath(SlotPath(slot)));
}

bool IsBlocked(int slot) {
    return SlotKind(slot) != NonFileKind::NONE;
}

// "DATA\Saves\save0.sav is a fifo, not a file: " and what comes of it.
void LogBlocked(int slot, const char* outcome) {
    LogWarning("Level", "%s is %s, not a file: %s", SlotPath(slot).c_str(), NonFileKindWords(SlotKind(slot)), outcome);
}

void Tell(CPSaveGames::SaveFailure* failure, CPSaveGames::SaveFailure why) {
    if (failure)
        *failure = why;
}

// Writes the profile into the slot unless its path holds something other than a file: a folder
// would fail the write anyway, and a fifo or a link to a folder is the player's, not a save.
bool WriteSlot(int slot, CPSaveGames::SaveFailure* failure) {
    if (IsBlocked(slot)) {
        LogBlocked(slot, "nothing written");
        Tell(failure, CPSaveGames::SaveFailure::BLOCKED);
        return false;
    }
    return CPSaveGames::WriteSaveFile(CPSaveGames::SlotFileName(slot), failure);
}

// Whether a is no later than b by the slot rule (day of week and milliseconds not compared).
bool IsOlderStamp(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear <= b.wYear && a.wMonth <= b.wMonth && a.wDay <= b.wDay && a.wHour <= b.wHour &&
           a.wMinute <= b.wMinute && a.wSecond < b.wSecond;
}

}

void CPSaveGames::SetClock(Clock clock) {
    s_clock = std::move(clock);
}

std::string CPSaveGames::SlotFileName(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "save%i.sav", slot);
    return name;
}

int CPSaveGames::SlotOfFileName(const std::string& name) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const std::string expected = SlotFileName(slot);
        if (name.size() != expected.size())
            continue;
        bool isSame = true;
        for (std::size_t i = 0; i < name.size() && isSame; ++i)
            isSame = std::tolower(static_cast<unsigned char>(name[i])) == expected[i];
        if (isSame)
            return slot;
    }
    return -1;
}

CPSaveGames::SlotState CPSaveGames::ReadSlot(int slot, CPSaveFile& out) {
    const std::string path = SlotPath(slot);
    // Tested before reading: a save of that name in a pack does not make the slot writable.
    if (IsBlocked(slot)) {
        LogBlocked(slot, "slot passed by");
        return SlotState::BLOCKED;
    }
    CPInputFile file(path);
    if (FAILED(file.Load())) {
        // Missing is free; a file that is there but will not be read may still be a career.
        std::error_code error;
        if (!std::filesystem::is_regular_file(ResolveReadPath(path), error))
            return SlotState::FREE;
        LogWarning("Level", "%s: cannot be read, slot kept as a damaged save", path.c_str());
        return SlotState::DAMAGED;
    }
    if (file.GetSize() == 0)
        return SlotState::FREE;
    std::string error;
    if (!ReadSaveFile(file.GetData(), file.GetSize(), out, &error)) {
        LogWarning("Level", "%s: damaged save (%s), slot kept", path.c_str(), error.c_str());
        return SlotState::DAMAGED;
    }
    return SlotState::SAVED;
}

bool CPSaveGames::WriteSaveFile(const std::string& fileName, SaveFailure* failure) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data) {
        Tell(failure, SaveFailure::NO_GAME_DATA);
        return false;
    }
    CPOutputFile file(SAVE_FOLDER + fileName);
    ::WriteSaveFile(file, *data, Now());
    const HRESULT result = file.Save();
    if (result == E_ACCESSDENIED) {
        LogWarning("Level", "%s: the save folder cannot be written, nothing saved", fileName.c_str());
        Tell(failure, SaveFailure::FOLDER);
        return false;
    }
    if (FAILED(result)) {
        LogWarning("Level", "%s: the save could not be written, the old file stays", fileName.c_str());
        Tell(failure, SaveFailure::WRITE);
        return false;
    }
    Tell(failure, SaveFailure::NONE);
    return true;
}

bool CPSaveGames::SaveGame(SaveFailure* failure) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data) {
        Tell(failure, SaveFailure::NO_GAME_DATA);
        return false;
    }
    if (data->GetProfileSlot() != -1)
        return WriteSlot(data->GetProfileSlot(), failure);
    // The first whole save's stamp is the first to beat; a free slot ends the search at once.
    // A damaged save has no stamp to trust and is never replaced unasked. The slot becomes the
    // career's only once it holds it: after a failed write the next save searches again.
    SYSTEMTIME oldest{};
    int choice = -1;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        CPSaveFile save;
        const SlotState state = ReadSlot(slot, save);
        if (state == SlotState::FREE) {
            choice = slot;
            break;
        }
        if (state == SlotState::SAVED && (choice < 0 || IsOlderStamp(save.stamp, oldest))) {
            oldest = save.stamp;
            choice = slot;
        }
    }
    if (choice < 0) {
        LogWarning("Level", "save game: no slot is free or holds a whole save (damaged saves, or not files), "
                            "nothing written");
        Tell(failure, SaveFailure::NO_SLOT);
        return false;
    }
    if (!WriteSlot(choice, failure))
        return false;
    data->SetProfileSlot(choice);
    return true;
}

bool CPSaveGames::SaveGameInto(const std::string& fileName, SaveFailure* failure) {
    CPGameData* data = CPGameData::GetInstance();
    const int slot = SlotOfFileName(fileName);
    if (slot < 0) {
        LogWarning("Level", "save game: \"%s\" names no save slot, ignored", fileName.c_str());
        Tell(failure, SaveFailure::NOT_A_SLOT);
        return false;
    }
    if (!data) {
        Tell(failure, SaveFailure::NO_GAME_DATA);
        return false;
    }
    // The slot becomes the career's only once it holds it.
    if (!WriteSlot(slot, failure))
        return false;
    data->SetProfileSlot(slot);
    return true;
}

bool CPSaveGames::LoadGame(const std::string& fileName) {
    CPGameData* data = CPGameData::GetInstance();
    const int slot = SlotOfFileName(fileName);
    if (slot < 0) {
        LogWarning("Level", "load game: \"%s\" names no save slot, ignored", fileName.c_str());
        return false;
    }
    const std::string path = SlotPath(slot);
    if (IsBlocked(slot)) {
        LogBlocked(slot, "nothing loaded");
        return false;
    }
    CPInputFile file(path);
    if (!data || FAILED(file.Load())) {
        LogWarning("Level", "%s: cannot be read, nothing loaded", path.c_str());
        return false;
    }
    // Parsed whole before anything changes, so a damaged save leaves the profile as it was.
    CPSaveFile save;
    std::string error;
    if (!ReadSaveFile(file.GetData(), file.GetSize(), save, &error)) {
        LogWarning("Level", "%s: damaged save (%s), nothing loaded", path.c_str(), error.c_str());
        return false;
    }
    ApplySaveFile(save, *data);
    // The file does not record its slot: the name gives it.
    data->SetProfileSlot(slot);
    return true;
}

NonFileKind CPSaveGames::BlockedKind(int slot) {
    return slot >= 0 && slot < SLOT_COUNT ? SlotKind(slot) : NonFileKind::NONE;
}

std::string CPSaveGames::GetSaveName(int slot) {
    CPSaveFile save;
    return ReadSlot(slot, save) == SlotState::SAVED ? save.profileName : std::string();
}

bool CPSaveGames::DeleteSave(const std::string& fileName) {
    const int slot = SlotOfFileName(fileName);
    if (slot < 0) {
        LogWarning("Level", "delete save: \"%s\" names no save slot, ignored", fileName.c_str());
        return false;
    }
    if (IsBlocked(slot)) {
        LogBlocked(slot, "not emptied");
        return false;
    }
    CPOutputFile file(SlotPath(slot));
    if (FAILED(file.Save())) {
        LogWarning("Level", "%s: could not be emptied", SlotFileName(slot).c_str());
        return false;
    }
    return true;
}

void CPSaveGames::NewPlayer(const std::string& playerName) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return;
    data->SetPlayerName(playerName);
    WriteSlot(0, nullptr);
}
