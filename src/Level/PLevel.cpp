#include "Level/PLevel.h"

CPLevel* CPLevel::s_instance = nullptr;

CPLevel::CPLevel() {
    s_instance = this;
}

CPLevel::~CPLevel() {
    s_instance = nullptr;
}

CPLevel* CPLevel::GetInstance() {
    return s_instance;
}

float CPLevel::GetPlayerCarSpeed() const {
    // No player car exists yet.
    return 0.0f;
}
