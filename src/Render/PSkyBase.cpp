#include "Render/PSkyBase.h"

IDirect3DDevice9* CPSkyBase::s_device = nullptr;
std::function<CPSkyBase*()> CPSkyBase::s_factory;
