/*
 * Init reads the five leading parameters into fields before handing the parameters to
 * CPShot::Init; Clone copies the base shot state first, then those same fields.
 */
#include "Weapons/PSimpleShot.h"

CPRef<CPShot> CPSimpleShot::Clone() {
    CPRef<CPSimpleShot> copy = new CPSimpleShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_isPlayerShot = m_isPlayerShot;
    copy->m_first = m_first;
    copy->m_second = m_second;
    copy->m_text = m_text;
    return copy;
}

bool CPSimpleShot::Init(const CPShotParameters& parameters) {
    LoadModel(Parameter(parameters, 0));
    m_isPlayerShot = IsPlayerSide(Parameter(parameters, 1));
    m_first = FloatParameter(parameters, 2);
    m_second = FloatParameter(parameters, 3);
    m_text = Parameter(parameters, 4);
    return CPShot::Init(parameters);
}
