/*
 * Loads one compiled effect for the effect manager and keeps it usable across device loss. Load
 * reads the specifier and picks the manager's pool for shared effects. It compiles the named file
 * through Create, or simple.fx when that file cannot be read. It then offers the effect to the
 * manager, selects a technique and gathers the texN handles that SetTextures binds later. The
 * destructor removes the manager's entry before releasing the D3DX effect.
 */
#include "Render/PEffect.h"

#include <algorithm>
#include <cstdio>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTokenizer.h"
#include "Platform/System/PathResolver.h"
#include "Render/PDxError.h"
#include "Render/PEffectManager.h"
#include "Render/PRender.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"

namespace {

constexpr const char* FOLDER = "Data\\Effects\\";

}  // namespace

CPEffect::~CPEffect() {
    // At shut-down the manager may be gone before the last materials are collected.
    if (CPEffectManager* manager = CPEffectManager::GetInstance())
        manager->RemoveEffect(this);
    if (m_effect)
        m_effect->Release();
    m_effect = nullptr;
}

bool CPEffect::Create(const BYTE* data, DWORD size, ID3DXEffectPool* pool) {
    CPRender* render = CPRender::GetInstance();
    IDirect3DDevice9* device = render ? render->GetDevice() : nullptr;
    if (!device) {
        GetLog()->Printf(0, "CPEffect: no device for %s\n", QuoteForLog(m_spec).c_str());
        return false;
    }
    std::string errors;
    HRESULT hr = D3DXCreateEffect(device, data, size, nullptr, nullptr, 0, pool, &m_effect, &errors);
    if (FAILED(hr)) {
        // Cleared so that a failed compile never leaves a pointer that GetEffect or the destructor
        // would treat as live.
        m_effect = nullptr;
        LogDxError("PEffect", __LINE__, hr);
        if (!errors.empty())
            GetLog()->Printf(0, "%s: %s\n", QuoteForLog(m_spec).c_str(), errors.c_str());
        return false;
    }
    // The fallback always passes null, so a shared effect that fell back ends up outside the pool.
    m_isInPool = pool != nullptr;
    return true;
}

bool CPEffect::Load(const std::string& specifier) {
    m_spec = specifier;
    CPTokenizer tokenizer(specifier, ",", true);
    std::string fileName;
    tokenizer.NextToken(fileName);
    std::string flag;
    while (tokenizer.NextToken(flag)) {
        if (flag == "shared")
            m_isShared = true;
    }

    CPEffectManager* manager = CPEffectManager::GetInstance();
    ID3DXEffectPool* pool = (m_isShared && manager) ? manager->GetPool() : nullptr;

    bool isRead = false;
    // A name that would leave the effect folder is never opened; it falls back exactly like a
    // missing file.
    if (IsContainedFileName(fileName)) {
        CPInputFile file(FOLDER + fileName, false);
        if (SUCCEEDED(file.Load())) {
            isRead = true;
            // A file that reads but does not compile ends the load with false: only an unreadable
            // file falls back.
            if (!Create(file.GetData(), file.GetSize(), pool))
                return false;
        }
    } else {
        LogWarning("Render", "effect %s: the file name leaves the effect folder", QuoteForLog(specifier).c_str());
    }
    if (!isRead) {
        // A missing effect draws with the plain one, never in the pool.
        CPInputFile fallback(std::string(FOLDER) + "simple.fx", false);
        if (FAILED(fallback.Load()))
            return false;
        if (!Create(fallback.GetData(), fallback.GetSize(), nullptr))
            return false;
    }

    // Reached only after a successful compile, so the manager is never offered an effect without a
    // D3DX effect.
    if (m_isShared && manager)
        manager->OfferSharedEffect(this);

    D3DXHANDLE technique = nullptr;
    if (SUCCEEDED(m_effect->FindNextValidTechnique(nullptr, &technique)) && technique)
        m_effect->SetTechnique(technique);

    m_textureHandles.clear();
    // Stops at the first missing number: with tex0, tex1 and tex3 declared, two handles are kept
    // and tex3 is never bound.
    for (int i = 0;; ++i) {
        char name[24];
        std::snprintf(name, sizeof(name), "tex%d", i);
        D3DXHANDLE handle = m_effect->GetParameterByName(nullptr, name);
        if (!handle)
            break;
        m_textureHandles.push_back(handle);
    }
    return true;
}

void CPEffect::SetTextures(const CPTextureBlock* block) {
    if (!m_effect || !block)
        return;
    // With three handles and a block of two textures, two are bound and the third parameter keeps
    // its earlier value.
    const size_t count = std::min(m_textureHandles.size(), static_cast<size_t>(block->GetTextureCount()));
    for (size_t i = 0; i < count; ++i) {
        CPTexture* texture = block->GetTexture(static_cast<int>(i));
        m_effect->SetTexture(m_textureHandles[i], texture ? texture->GetBaseTexture() : nullptr);
    }
}

void CPEffect::OnLostDevice() {
    if (m_effect)
        m_effect->OnLostDevice();
}

void CPEffect::OnResetDevice() {
    if (m_effect)
        m_effect->OnResetDevice();
}
