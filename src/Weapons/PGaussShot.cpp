/*
 * A clone copies the shared shot part and the beam part; the gauss shot adds no state of its own.
 */
#include "Weapons/PGaussShot.h"

CPRef<CPShot> CPGaussShot::Clone() {
    CPRef<CPGaussShot> copy = new CPGaussShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->CopyBeamFrom(*this);
    return copy;
}
