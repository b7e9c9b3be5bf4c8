/*
 * Defines the sky's shared device pointer and factory, both empty until installed, and the sun
 * position, which starts at zero.
 */
#include "Render/PSkyBase.h"

IDirect3DDevice9* CPSkyBase::s_device = nullptr;
std::function<CPSkyBase*()> CPSkyBase::s_factory;
D3DXVECTOR3 g_sunPosition(0.0f, 0.0f, 0.0f);
