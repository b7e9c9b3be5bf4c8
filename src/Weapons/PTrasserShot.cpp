/*
 * Clone copies both the base shot state and the beam state onto a new tracer.
 */
#include "Weapons/PTrasserShot.h"

CPRef<CPShot> CPTrasserShot::Clone() {
    CPRef<CPTrasserShot> copy = new CPTrasserShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->CopyBeamFrom(*this);
    return copy;
}
