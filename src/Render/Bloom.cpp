#include "Render/Bloom.h"

bool CPBloom::Init(IDirect3DDevice9* device) {
    m_device = device;
    return device != nullptr;
}

void CPBloom::OnLostDevice() { m_device = nullptr; }

void CPBloom::Release() { m_device = nullptr; }
