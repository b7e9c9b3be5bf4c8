#pragma once
#include "Core/Base/PObject.h"

// The abstract base of the vehicle a game object carries (CPCar): the object operations and
// nothing more, with the size and class name left to the vehicle class.
class CPCarBase : public CPObject {};
