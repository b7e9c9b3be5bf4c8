#pragma once
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PRef.h"

class CPEffectManager;
class CPMaterial;
class CPTextureManager;

// The process-wide cache of materials, and the only way to obtain materials, effects and
// textures. It creates the texture manager and then the effect manager, and deletes them in
// that order. The list holds no reference: each material removes itself when destroyed.
// Constructor stores it in g_materialLibrary, the destructor clears it.
class CPMaterialLibrary {
public:
    CPMaterialLibrary();
    virtual ~CPMaterialLibrary();
    CPMaterialLibrary(const CPMaterialLibrary&) = delete;
    CPMaterialLibrary& operator=(const CPMaterialLibrary&) = delete;

    static CPMaterialLibrary* GetInstance();

    // The material of that layer key, effect specifier and texture specifiers (in order; may be empty):
    // the first listed with the same key, effect object and texture block object, or a new one.
    // Virtual so that tests can see what a builder asks for.
    virtual CPRef<CPMaterial> GetMaterial(int layerKey, const std::string& effectSpec,
                                  const std::vector<std::string>& textureSpecs);
    // Called by the material's destructor.
    void RemoveMaterial(CPMaterial* material);
    // Forgets every material's queued blocks; run once when the main loop has ended.
    void ClearAllRenderables();

    const std::list<CPMaterial*>& GetMaterials() const { return m_materials; }

private:
    std::list<CPMaterial*> m_materials;
    std::unique_ptr<CPTextureManager> m_textureManager;
    std::unique_ptr<CPEffectManager> m_effectManager;
};

extern CPMaterialLibrary* g_materialLibrary;
