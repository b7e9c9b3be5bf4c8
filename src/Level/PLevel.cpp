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
