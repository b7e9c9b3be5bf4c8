#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <map>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Input/NInput.h"
#include "Platform/Audio/SoundTypes.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Sound/PMusic.h"

// Settings the options menus change (kept in config.cfg), named sounds of the sound table, the
// music task, and the key bindings of the input task (written to Actions.cfg). The sound system,
// the music task and the input task exist for the whole main loop; a function finding one
// missing (the scripts' last slice at shut-down, or a test) does nothing.

namespace {

constexpr const char* ACTIONS_FILE = "Actions.cfg";

// The table's sound of that name; null for a name the table lacks or without a sound system.
CPRef<CNSound> FindSound(const std::string& name) {
    return g_audio ? g_audio->GetSound(name) : CPRef<CNSound>();
}

// An optional argument that counts only as a boolean true (1 or "yes" do not).
bool IsBooleanTrue(lua_State* state, int index) {
    return lua_type(state, index) == LUA_TBOOLEAN && lua_toboolean(state, index);
}

int ScriptGetSoundVolume(lua_State* state) {
    lua_pushnumber(state, g_soundVolume);
    return 1;
}

int ScriptSetSoundVolume(lua_State* state) {
    const float volume = ScriptArgFloat(state, 1);
    g_soundVolume = volume;
    if (g_audio)
        g_audio->SetSoundVolume(volume);
    return 0;
}

int ScriptGetMusicVolume(lua_State* state) {
    lua_pushnumber(state, g_musicVolume);
    return 1;
}

int ScriptSetMusicVolume(lua_State* state) {
    const float volume = ScriptArgFloat(state, 1);
    g_musicVolume = volume;
    if (g_audio)
        g_audio->SetMusicVolume(volume);
    return 0;
}

int ScriptGetMouse(lua_State* state) {
    lua_pushnumber(state, g_mouse);
    return 1;
}

int ScriptSetMouse(lua_State* state) {
    g_mouse = ScriptArgFloat(state, 1);
    return 0;
}

// The setting "plane"; its setter SetBrightness has no effect.
int ScriptGetBrightness(lua_State* state) {
    lua_pushnumber(state, g_plane);
    return 1;
}

int ScriptGetCurrentResolution(lua_State* state) {
    lua_pushnumber(state, g_screenWidth);
    return 1;
}

// PlaySpecialSound(name): plays the sound once from its start.
int ScriptPlaySpecialSound(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 1, &length);
    const CPRef<CNSound> sound = FindSound(std::string(name, length));
    if (!sound)
        return 0;
    if (sound->IsPlaying()) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
    return 0;
}

// PlaySpecialSound3D(name, x, y, z, loop, keep): the sound placed at the point and at rest, then
// played (looping only for a boolean true). A sound that plays already restarts from its start,
// unless keep is a boolean true: it then plays on where it is and the result is false. True
// otherwise, also for a name without a sound.
int ScriptPlaySpecialSound3D(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 1, &length);
    const D3DXVECTOR3 position(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    const bool isLooping = IsBooleanTrue(state, 5);
    const bool isKept = IsBooleanTrue(state, 6);
    const CPRef<CNSound> sound = FindSound(std::string(name, length));
    if (!sound) {
        lua_pushboolean(state, 1);
        return 1;
    }
    CNAudio::SetSoundPosition(sound, position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (sound->IsPlaying()) {
        if (isKept) {
            lua_pushboolean(state, 0);
            return 1;
        }
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, isLooping ? DSBPLAY_LOOPING : 0);
    lua_pushboolean(state, 1);
    return 1;
}

// StopSpecialSound(name): stops without rewinding.
int ScriptStopSpecialSound(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 1, &length);
    if (const CPRef<CNSound> sound = FindSound(std::string(name, length)))
        sound->Stop();
    return 0;
}

int ScriptIsSpecialSoundPlaying(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 1, &length);
    const CPRef<CNSound> sound = FindSound(std::string(name, length));
    lua_pushboolean(state, sound && sound->IsPlaying());
    return 1;
}

// UpdateSoundPosition(name, x, y, z, vx, vy, vz): the velocity counts only when all three of its
// arguments are numbers; otherwise the sound is at rest.
int ScriptUpdateSoundPosition(lua_State* state) {
    const D3DXVECTOR3 position(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    D3DXVECTOR3 velocity(0.0f, 0.0f, 0.0f);
    if (lua_type(state, 5) == LUA_TNUMBER && lua_type(state, 6) == LUA_TNUMBER && lua_type(state, 7) == LUA_TNUMBER)
        velocity = D3DXVECTOR3(ScriptArgFloat(state, 5), ScriptArgFloat(state, 6), ScriptArgFloat(state, 7));
    if (const CPRef<CNSound> sound = FindSound(ScriptArgString(state, 1)))
        CNAudio::SetSoundPosition(sound, position, velocity);
    return 0;
}

// StopSounds(): every sound that exists stops. (The sound loader files no sounds of its own, so
// there is no cache to rewind first.)
int ScriptStopSounds(lua_State*) {
    for (CNSound* sound : g_liveSounds)
        sound->Stop();
    return 0;
}

// PlayMusicNoLoop(track): the track plays once; at its end the script "main" gets "stop_music".
int ScriptPlayMusicNoLoop(lua_State* state) {
    const std::string name = ScriptArgString(state, 1);
    if (!g_music)
        return 0;
    g_music->Load(name, false);
    g_music->Start();
    return 0;
}

int ScriptStopPlayingMusic(lua_State*) {
    if (g_music)
        g_music->Stop();
    return 0;
}

int ScriptGetMusicName(lua_State* state) {
    const std::string name = g_music ? g_music->GetName() : std::string();
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

// SetActions(on): whether bound keys send "key_action". The frame delta is zeroed as well, so
// the frame that switched does not advance the race by the time the menu took.
int ScriptSetActions(lua_State* state) {
    const bool isEnabled = ScriptArgBool(state, 1);
    if (g_input)
        g_input->SetActionsEnabled(isEnabled);
    g_deltaTime = 0.0f;
    return 0;
}

// SetAssignKey(): the next key released is reported by name to the interface screens.
int ScriptSetAssignKey(lua_State*) {
    if (g_input)
        g_input->SetAssignKey(true);
    return 0;
}

// SetAction(label, key name, flag): the labelled action takes the key from whichever action
// held it.
int ScriptSetAction(lua_State* state) {
    const bool flag = ScriptArgBool(state, 3);
    const std::string label = ScriptArgString(state, 1);
    const std::string keyName = ScriptArgString(state, 2);
    if (g_input)
        g_input->SetAction(label, keyName, flag);
    return 0;
}

// GetActionNames(): the number of actions, a table of their key names and a table of their
// descriptions, both in the order of Actions.cfg.
int ScriptGetActionNames(lua_State* state) {
    if (!g_input)
        return 0;
    const CNKeyBindings& bindings = g_input->GetBindings();
    const std::map<std::string, CPKeyBinding>& map = bindings.GetActionMap();
    std::vector<std::string> keyNames;
    std::vector<std::string> descriptions;
    for (const std::string& action : bindings.GetActionList()) {
        auto found = map.find(action);
        keyNames.push_back(found == map.end() ? std::string() : found->second.keyText);
        descriptions.push_back(found == map.end() ? std::string() : found->second.text);
    }
    lua_pushnumber(state, static_cast<lua_Number>(map.size()));
    ScriptPushTextTable(state, keyNames);
    ScriptPushTextTable(state, descriptions);
    return 3;
}

int ScriptSaveActions(lua_State*) {
    if (g_input)
        g_input->SaveActions(ACTIONS_FILE);
    return 0;
}

// UpdateActions(): the bindings written, then read back, so the keys send what the menu set.
int ScriptUpdateActions(lua_State*) {
    if (!g_input)
        return 0;
    g_input->SaveActions(ACTIONS_FILE);
    g_input->LoadActions(ACTIONS_FILE);
    return 0;
}

// LoadActions(file name): every binding replaced by the file's.
int ScriptLoadActions(lua_State* state) {
    const std::string name = ScriptArgString(state, 1);
    if (g_input)
        g_input->LoadActions(name);
    return 0;
}

}

const SPScriptFunction g_settingsScriptFunctions[] = {
    {"GetSoundVolume", ScriptGetSoundVolume},
    {"SetSoundVolume", ScriptSetSoundVolume},
    {"GetMusicVolume", ScriptGetMusicVolume},
    {"SetMusicVolume", ScriptSetMusicVolume},
    {"GetMouse", ScriptGetMouse},
    {"SetMouse", ScriptSetMouse},
    {"GetBrightness", ScriptGetBrightness},
    {"GetCurrentResolution", ScriptGetCurrentResolution},
    {"PlaySpecialSound", ScriptPlaySpecialSound},
    {"PlaySpecialSound3D", ScriptPlaySpecialSound3D},
    {"StopSpecialSound", ScriptStopSpecialSound},
    {"IsSpecialSoundPlaying", ScriptIsSpecialSoundPlaying},
    {"UpdateSoundPosition", ScriptUpdateSoundPosition},
    {"StopSounds", ScriptStopSounds},
    {"PlayMusicNoLoop", ScriptPlayMusicNoLoop},
    {"StopPlayingMusic", ScriptStopPlayingMusic},
    {"GetMusicName", ScriptGetMusicName},
    {"SetActions", ScriptSetActions},
    {"SetAssignKey", ScriptSetAssignKey},
    {"SetAction", ScriptSetAction},
    {"GetActionNames", ScriptGetActionNames},
    {"SaveActions", ScriptSaveActions},
    {"UpdateActions", ScriptUpdateActions},
    {"LoadActions", ScriptLoadActions},
    {nullptr, nullptr},
};
