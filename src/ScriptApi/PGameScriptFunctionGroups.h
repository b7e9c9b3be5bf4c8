#pragma once
#include "Script/Host/PScriptFunctions.h"

// The game's script functions by topic. Each group is a registration list (name and C function,
// closed by a null entry) defined in the group's own source file beside its functions; the
// game's two tables are these lists joined in the order ScriptApi/PGameScriptFunctions.cpp
// gives. A new function goes into its group's file and is named in that group's list.

// First table, in registration order.
// Interface screens, windows, texts, edit boxes and the cursor. PInterfaceScriptFunctions.cpp
extern const SPScriptFunction g_interfaceScriptFunctions[];
// The in-race display and the players panel. PDisplayScriptFunctions.cpp
extern const SPScriptFunction g_displayScriptFunctions[];
// Money, the shop's catalogues and the car set-ups. PShopScriptFunctions.cpp
extern const SPScriptFunction g_shopScriptFunctions[];
// Save games. PSaveScriptFunctions.cpp
extern const SPScriptFunction g_saveScriptFunctions[];
// Settings, sounds, music and key bindings. PSettingsScriptFunctions.cpp
extern const SPScriptFunction g_settingsScriptFunctions[];
// Profile, career, medals, strings and difficulty. PProfileScriptFunctions.cpp
extern const SPScriptFunction g_profileScriptFunctions[];
// Menu focus, loading picture, video, files, texture sizes, scripts, default camera, tuning.
// PMenuScriptFunctions.cpp
extern const SPScriptFunction g_menuScriptFunctions[];
// The level's life cycle, the race rules, career counters and the frame clock.
// PRaceControlScriptFunctions.cpp
extern const SPScriptFunction g_raceControlScriptFunctions[];
// Round times, race timers, records and race counters. PRaceStateScriptFunctions.cpp
extern const SPScriptFunction g_raceStateScriptFunctions[];
// The cars of a race. PCarScriptFunctions.cpp
extern const SPScriptFunction g_carScriptFunctions[];
// Track positions and opponent placement. PTrackScriptFunctions.cpp
extern const SPScriptFunction g_trackScriptFunctions[];
// Functions without effect (log, score table, debug drawing) and the stubs.
// PStubScriptFunctions.cpp
extern const SPScriptFunction g_stubScriptFunctions[];

// Second table, in registration order. Its SetCursor and GetWindowPosition replace the first
// table's functions of those names; ClearGlobalTimer is the first table's ClearTimer again.
// PInterfaceScriptFunctions.cpp
extern const SPScriptFunction g_interfaceScriptFunctions2[];
// PRaceControlScriptFunctions.cpp
extern const SPScriptFunction g_raceControlScriptFunctions2[];
// Weapons, shots and bonuses. PWeaponScriptFunctions.cpp
extern const SPScriptFunction g_weaponScriptFunctions[];
// Cameras and screen effects. PCameraScriptFunctions.cpp
extern const SPScriptFunction g_cameraScriptFunctions[];
// Objects and world queries. PWorldScriptFunctions.cpp
extern const SPScriptFunction g_worldScriptFunctions[];
