/*
 * Holds the one race-state pointer that GetInstance returns and SetInstance replaces.
 */
#include "Level/Data/PRaceState.h"

namespace {

CPRaceState* s_raceState = nullptr;

}  // namespace

CPRaceState* CPRaceState::GetInstance() { return s_raceState; }

void CPRaceState::SetInstance(CPRaceState* state) { s_raceState = state; }
