/*
 * Reads the weapon table into per-name template pools, launches pooled or cloned shots on Fire,
 * and steps the flying shots in a compacting walk each frame. Fire and Update share the firing
 * tree (m_firings, m_currentFiring), the budget m_shotsLeft and the alive count m_shotsAlive.
 * Update opens a walk that refills the budget once and sets each shot's firing before its step, so
 * Fires made during that step attach below it. m_activeShots and m_flights stay index-parallel
 * throughout, including while the walk compacts them.
 */
#include "Weapons/PWeaponsSystem.h"

#include <iterator>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PSprite.h"
#include "Vehicles/PPhysics.h"
#include "Weapons/PBloodShot.h"
#include "Weapons/PBonusShot.h"
#include "Weapons/PEmpShot.h"
#include "Weapons/PGaussShot.h"
#include "Weapons/PGExplosionShot.h"
#include "Weapons/PGib1Shot.h"
#include "Weapons/PGibShot.h"
#include "Weapons/PMineShot.h"
#include "Weapons/PPlazmaShot.h"
#include "Weapons/PRocketShot.h"
#include "Weapons/PSExplosionShot.h"
#include "Weapons/PSimpleShot.h"
#include "Weapons/PSparksShot.h"
#include "Weapons/PSPlazmaShot.h"
#include "Weapons/PSRocketShot.h"
#include "Weapons/PSuperShot.h"
#include "Weapons/PTrasserShot.h"

// Set by the constructor, and cleared by the destructor only while it still points at that
// instance.
CPWeaponsSystem* g_weaponsSystem = nullptr;

namespace {

constexpr const char* TABLE_PATH = "Data\\weapons.dat";
constexpr std::size_t POOL_BUCKETS = 100;

// One row of the type table: the type's name in the file, the fewest parameters it reads, and its
// factory.
struct SShotType {
    const char* name;
    std::size_t parameterCount;
    CPShot* (*make)(const std::string& weaponName);
};

// The factory for every type whose constructor takes only the weapon name.
template <class T>
CPShot* Make(const std::string& weaponName) {
    return new T(weaponName);
}

// Both explosion names make the same class and differ only in the constructor flag: false for
// "s_explosion", true for "s_explosion1".
CPShot* MakeExplosion(const std::string& weaponName) { return new CPSExplosionShot(weaponName, false); }
CPShot* MakeQuietExplosion(const std::string& weaponName) { return new CPSExplosionShot(weaponName, true); }

// CreateShot scans this table in order, and the first row with the exact name wins. "blood", "oil"
// and "alien" all make CPBloodShot.
constexpr SShotType SHOT_TYPES[] = {
    {"simple", CPSimpleShot::PARAMETER_COUNT, Make<CPSimpleShot>},
    {"rocket", CPRocketShot::PARAMETER_COUNT, Make<CPRocketShot>},
    {"s_rocket", CPSRocketShot::PARAMETER_COUNT, Make<CPSRocketShot>},
    {"trasser", CPTrasserShot::PARAMETER_COUNT, Make<CPTrasserShot>},
    {"plazma", CPPlazmaShot::PARAMETER_COUNT, Make<CPPlazmaShot>},
    {"s_plazma", CPSPlazmaShot::PARAMETER_COUNT, Make<CPSPlazmaShot>},
    {"gauss", CPGaussShot::PARAMETER_COUNT, Make<CPGaussShot>},
    {"s_explosion", CPSExplosionShot::PARAMETER_COUNT, MakeExplosion},
    {"s_explosion1", CPSExplosionShot::PARAMETER_COUNT, MakeQuietExplosion},
    {"g_explosion", CPGExplosionShot::PARAMETER_COUNT, Make<CPGExplosionShot>},
    {"gib", CPGibShot::PARAMETER_COUNT, Make<CPGibShot>},
    {"gib1", CPGib1Shot::PARAMETER_COUNT, Make<CPGib1Shot>},
    {"sparks", CPSparksShot::PARAMETER_COUNT, Make<CPSparksShot>},
    {"blood", CPBloodShot::PARAMETER_COUNT, Make<CPBloodShot>},
    {"oil", CPBloodShot::PARAMETER_COUNT, Make<CPBloodShot>},
    {"alien", CPBloodShot::PARAMETER_COUNT, Make<CPBloodShot>},
    {"mine", CPMineShot::PARAMETER_COUNT, Make<CPMineShot>},
    {"emp", CPEmpShot::PARAMETER_COUNT, Make<CPEmpShot>},
    {"bonus", CPBonusShot::PARAMETER_COUNT, Make<CPBonusShot>},
    {"super", CPSuperShot::PARAMETER_COUNT, Make<CPSuperShot>},
};

}  // namespace

CPWeaponsSystem::CPWeaponsSystem() {
    m_pools.reserve(POOL_BUCKETS);
    g_weaponsSystem = this;
    CPWeaponLauncher::SetInstance(this);
}

CPWeaponsSystem::~CPWeaponsSystem() {
    m_pools.clear();
    m_activeShots.clear();
    // The check leaves a newer instance registered if one replaced this one.
    if (CPWeaponLauncher::GetInstance() == this)
        CPWeaponLauncher::SetInstance(nullptr);
    if (g_weaponsSystem == this)
        g_weaponsSystem = nullptr;
}

CPWeaponsSystem* CPWeaponsSystem::GetInstance() { return g_weaponsSystem; }

bool CPWeaponsSystem::Start() {
    if (IsRunning())
        return false;
    CPInputFile file(TABLE_PATH);
    if (FAILED(file.Load())) {
        LogWarning("Weapons", "%s cannot be read: no weapon fires", TABLE_PATH);
        return false;
    }
    // Lines add to any pools already present, which is why Start refuses to run twice.
    ReadTable(file.GetData(), file.GetSize());
    if (m_pools.empty())
        LogWarning("Weapons", "%s gives no weapon: no weapon fires", TABLE_PATH);
    // An empty table still starts the task, and then every Fire is reported missing.
    return CPTask::Start();
}

void CPWeaponsSystem::ReadTable(const void* data, std::size_t size) {
    CPTextReader reader(data, size);
    std::string line;
    while (reader.ReadLine(line)) {
        CPTokenizer fields(line, " ", true);
        std::string weaponName;
        std::string typeName;
        std::string parameterText;
        fields.NextToken(weaponName);
        fields.NextToken(typeName);
        // The joins drop the separating spaces: the fields "a;" and "b" give "a;b".
        for (std::string field; fields.NextToken(field);)
            parameterText += field;
        if (CPRef<CPShot> shot = CreateShot(weaponName, typeName, parameterText))
            AddTemplate(weaponName, shot);
    }
}

CPRef<CPShot> CPWeaponsSystem::CreateShot(const std::string& weaponName, const std::string& typeName,
                                          const std::string& parameterText) {
    const CPShotParameters parameters = CPTokenizer::Split(parameterText, ";", true);
    for (const SShotType& type : SHOT_TYPES) {
        if (typeName != type.name)
            continue;
        // Only too few parameters rejects the line here; extra ones are passed on to Init.
        if (parameters.size() < type.parameterCount) {
            LogWarning("Weapons", "weapon \"%s\": type \"%s\" reads %zu parameters, the line gives %zu; the line is left out",
                       weaponName.c_str(), typeName.c_str(), type.parameterCount, parameters.size());
            return nullptr;
        }
        CPRef<CPShot> shot = type.make(weaponName);
        // A false Init drops the new shot, so no template is added.
        if (!shot->Init(parameters))
            return nullptr;
        return shot;
    }
    LogWarning("Weapons", "weapon \"%s\": unknown shot type \"%s\"; the line is left out", weaponName.c_str(),
               typeName.c_str());
    return nullptr;
}

void CPWeaponsSystem::AddTemplate(const std::string& weaponName, const CPRef<CPShot>& shot) {
    // A null shot is ignored, so this never adds an empty pool.
    if (shot)
        m_pools[weaponName].push_back(shot);
}

void CPWeaponsSystem::Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                           float value, CPRef<CPGameObject> owner, void* target) {
    // Only a root Fire outside the walk refills the budget. Fires nested in a launch draw on what
    // their root has left.
    if (!m_isWalking && m_currentFiring == NO_FIRING)
        RefillBudget();
    const auto found = m_pools.find(weaponName);
    if (found == m_pools.end()) {
        m_missingWeapons.Report(weaponName);
        return;
    }
    // The map key's address identifies the weapon in the firing tree; unordered_map keeps element
    // addresses through rehashing.
    const std::string* weapon = &found->first;
    if (IsFiringItself(weapon)) {
        // insert(...).second is true only the first time, so each weapon gets one line.
        if (m_selfFiringReported.insert(weaponName).second)
            LogWarning("Weapons", "weapon %s fires itself through the shots it fires (%s is cyclic): the repeat is left out",
                       QuoteForLog(weaponName).c_str(), TABLE_PATH);
        return;
    }
    if (m_shotsLeft == 0) {
        if (m_cutByBudgetReported.insert(weaponName).second)
            LogWarning("Weapons", "weapon %s is left out: one launch or frame fires at most %d shots (%s)",
                       QuoteForLog(weaponName).c_str(), SHOT_BUDGET, TABLE_PATH);
        return;
    }
    // The bound is tested before anything leaves the pool, so a cut Fire takes nothing from it.
    if (m_shotsAlive >= SHOTS_ALIVE_BOUND) {
        if (m_cutByBoundReported.insert(weaponName).second)
            LogWarning("Weapons", "weapon %s is left out: at most %d shots fly at once (%s)",
                       QuoteForLog(weaponName).c_str(), SHOTS_ALIVE_BOUND, TABLE_PATH);
        return;
    }
    Pool& pool = found->second;
    CPRef<CPShot> shot;
    if (pool.size() == 1) {
        // The template itself never flies.
        shot = pool.front()->Clone();
    } else if (pool.size() > 1) {
        // The most recently spent shot is taken first.
        shot = std::move(pool.back());
        pool.pop_back();
    }
    // An empty pool leaves shot null, and nothing is charged or launched.
    if (!shot)
        return;
    // The budget and the count are charged before Launch, so Fires nested in the launch already
    // see them.
    --m_shotsLeft;
    ++m_shotsAlive;
    const int parent = m_currentFiring;
    // Firings are stored by index because nested Fires append to m_firings and may reallocate it.
    // While Launch runs, the new firing is current so nested Fires become its children, and the
    // parent is restored afterwards.
    m_firings.push_back({weapon, parent});
    const int firing = m_currentFiring = static_cast<int>(m_firings.size()) - 1;
    shot->Launch(position, direction, value, std::move(owner), target);
    m_currentFiring = parent;
    // The shot is appended only after its launch, so shots fired within Launch come before it:
    // Fire A launching B gives [B, A].
    m_activeShots.push_back(std::move(shot));
    // The flight at the same index records the firing, letting the shot's first step in a walk
    // attach below it.
    m_flights.push_back({firing});
    // Outside a walk nothing looks back at a finished Fire's firings: the next walk starts its own.
    if (!m_isWalking && parent == NO_FIRING)
        m_firings.clear();
}

bool CPWeaponsSystem::IsFiringItself(const std::string* weapon) const {
    // Follows parents up to a root: for a chain 3 → 1 → root, the weapons of firings 3 and 1 are
    // compared.
    for (int firing = m_currentFiring; firing != NO_FIRING; firing = m_firings[static_cast<std::size_t>(firing)].parent)
        if (m_firings[static_cast<std::size_t>(firing)].weapon == weapon)
            return true;
    return false;
}

void CPWeaponsSystem::RefillBudget() { m_shotsLeft = SHOT_BUDGET; }

void CPWeaponsSystem::Update() {
    CPRender* render = CPRender::GetInstance();
    // Without a renderer the shots still step, but nothing is queued for drawing.
    const CPRef<CPRenderBlock> queue = render ? render->GetRenderBlock() : CPRef<CPRenderBlock>();
    // The walk keeps the survivors at the front in their order. It goes by index: shots fired
    // during the walk are appended (the vector may move) and are stepped in this same walk.
    // A shot from before the walk steps outside any firing: what it fires starts a new branch
    // of the firing tree. One fired during the walk steps within the firing that launched it.
    m_firings.clear();
    // These indices point into the previous tree, which the clear above discarded, so every shot
    // already flying becomes a root.
    for (SFlight& flight : m_flights)
        flight.firing = NO_FIRING;
    m_isWalking = true;
    // One budget covers the whole walk, its roots included.
    RefillBudget();
    // Every shot counts the world's time, as the cars do: on a slow machine a frame moves them
    // no further than it moves the race.
    const float seconds = CPPhysics::GetWorldFrameTime();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_activeShots.size(); ++i) {
        // The shot is held by value, so it stays referenced even if its step reallocates or clears
        // m_activeShots.
        const CPRef<CPShot> shot = m_activeShots[i];
        m_currentFiring = m_flights[i].firing;
        const bool isAlive = shot->Update(seconds);
        m_currentFiring = NO_FIRING;
        // A step that called ReleaseShots emptied the list. Kept takes the new size, so shots
        // fired after the release survive, unstepped, this frame.
        if (i >= m_activeShots.size()) {
            kept = m_activeShots.size();   // the flying shots were released meanwhile
            break;
        }
        if (isAlive) {
            // The shot and its visible children are queued for drawing in this frame.
            if (queue)
                queue->AddObjectTree(CPRef<CPGameObject>(shot.Get()));
            // Survivors slide down to slot kept with their flights, which keeps the two vectors
            // parallel and in order.
            if (kept != i) {
                m_activeShots[kept] = std::move(m_activeShots[i]);
                m_flights[kept] = m_flights[i];
            }
            ++kept;
        } else {
            shot->ForgetShooter();
            // A finished shot goes to the end of its pool, where Fire's pop_back takes it first.
            m_pools[shot->GetWeaponName()].push_back(std::move(m_activeShots[i]));
            --m_shotsAlive;
        }
    }
    // Slots past kept hold moved-from or returned shots and are dropped.
    m_activeShots.resize(kept);
    m_flights.resize(kept);
    m_firings.clear();
    m_isWalking = false;
}

void CPWeaponsSystem::ReleaseShots() {
    // The flying shots are not returned to their pools. Resetting the count makes room under the
    // bound at once.
    m_activeShots.clear();
    m_flights.clear();
    m_shotsAlive = 0;
}

const CPWeaponsSystem::Pool* CPWeaponsSystem::FindPool(const std::string& weaponName) const {
    auto pool = m_pools.find(weaponName);
    // The pointer stays valid while that pool's entry exists in the map.
    return pool == m_pools.end() ? nullptr : &pool->second;
}
