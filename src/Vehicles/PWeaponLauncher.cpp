/*
 * Keeps the installed launcher in a file-scope pointer, which stays null until SetInstance sets
 * one.
 */
#include "Vehicles/PWeaponLauncher.h"

namespace {

CPWeaponLauncher* s_launcher = nullptr;

}  // namespace

CPWeaponLauncher* CPWeaponLauncher::GetInstance() { return s_launcher; }

void CPWeaponLauncher::SetInstance(CPWeaponLauncher* launcher) { s_launcher = launcher; }
