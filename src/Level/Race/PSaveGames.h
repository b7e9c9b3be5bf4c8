#pragma once
#include <functional>
#include <string>

#include "Platform/System/DataFile.h"
#include "Platform/System/WinTypes.h"

struct CPSaveFile;

// The career's three save slots: the files "save0.sav" to "save2.sav" in the folder
// "DATA\Saves" (format in Level/PSaveFile.h), holding the profile of the game data. Saves come
// from outside. A slot is free when its file is missing or empty; a file there that cannot be
// read or does not parse whole is a damaged save: it is the player's data, so the search for a
// free slot passes it by, and it is never applied (the profile stays as it was; a diagnostic
// line says why). Only a save of the career whose slot it is, or one aimed at that slot,
// replaces it. A slot whose path holds something other than a file (a folder, a link to one, a
// fifo, a socket, a device) is blocked: the search passes it by as well, and nothing is read
// from it, written to it or put in its place.
//
// The names the scripts pass reach the file system only as one of the three slot names; any
// other name is refused with a diagnostic line.
//
// Every operation works on the game data instance and does nothing without one.
class CPSaveGames {
public:
    static constexpr int SLOT_COUNT = 3;

    enum class SlotState { FREE, SAVED, DAMAGED, BLOCKED };

    // Why a save was not written.
    enum class SaveFailure {
        NONE,
        NO_GAME_DATA,
        NOT_A_SLOT,     // a file name other than the three slot names
        BLOCKED,        // the slot's path holds something other than a file
        NO_SLOT,        // no slot is free and none holds a whole save to replace
        FOLDER,         // the save folder cannot be made or takes no new file
        WRITE,          // the file could not be written in full
    };

    // The time each save is stamped with; the default (null) asks the system's local time.
    using Clock = std::function<SYSTEMTIME()>;
    static void SetClock(Clock clock);

    // "save%i.sav" of the slot.
    static std::string SlotFileName(int slot);
    // The slot "save0.sav" to "save2.sav" names, in any letter case; -1 for every other name.
    static int SlotOfFileName(const std::string& name);

    // Saves the profile. With a current slot, into that slot. Otherwise into the first free
    // slot; with none free, into the whole save whose stamp is the oldest by a field-wise rule:
    // a slot replaces the candidate (the first whole save) when its year, month, day, hour and
    // minute are each no later than the candidate's and its second is earlier. A damaged save
    // or a blocked slot is never chosen: with no free slot and no whole save nothing is written.
    // The chosen slot becomes current once it is written, so after a failed write the next
    // save searches again. False when nothing was written (logged; the old file stays whole;
    // failure, when given, says why) or there is no game data.
    static bool SaveGame(SaveFailure* failure = nullptr);
    // Saves the profile into the slot the file name gives, whatever save it holds (a damaged
    // one too); once written, the slot is current. False, with nothing written and the current
    // slot as it was, for a refused name, a blocked slot, a failed write (logged; the old file
    // stays whole) or no game data; failure, when given, says which.
    static bool SaveGameInto(const std::string& fileName, SaveFailure* failure = nullptr);
    // Writes the profile, stamped now, to "DATA\Saves\" + file name; false (logged) when the
    // file could not be written, the old one then kept whole (failure: FOLDER or WRITE).
    static bool WriteSaveFile(const std::string& fileName, SaveFailure* failure = nullptr);
    // Loads a slot file: the profile is reset under the stored profile name (mission 1, game
    // mode 1, points 0, every medal none, every level record cleared but its path), the slot
    // becomes current, then the names, races passed, points and each level's medal, best time
    // and second value are taken from the file; a level with record samples also takes its car
    // name and path, one without keeps the path it had. False, with nothing changed, for a
    // refused name, a blocked slot, a missing file or a damaged one.
    static bool LoadGame(const std::string& fileName);
    // What a blocked slot's path holds (a folder, a fifo, ...); NONE for a slot that is not
    // blocked, and for a number that is no slot.
    static NonFileKind BlockedKind(int slot);
    // The profile name stored in the slot; empty for a free, damaged or blocked slot.
    static std::string GetSaveName(int slot);
    // Empties a slot file (a free slot). The current slot stays as it is, so the next SaveGame
    // writes it again. False for a refused name, a blocked slot or a failed write.
    static bool DeleteSave(const std::string& fileName);
    // Sets the player name and writes the profile to slot 0's file, whatever the current slot
    // (which stays as it is); a blocked slot 0 is not written (logged).
    static void NewPlayer(const std::string& playerName);

    // Free (no file, or an empty one), a whole save (then in out), damaged (a file that cannot
    // be read or does not parse whole; logged) or blocked (something other than a file; logged).
    static SlotState ReadSlot(int slot, CPSaveFile& out);
};
