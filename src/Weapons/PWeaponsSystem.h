#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Platform/Math/D3DXTypes.h"
#include "Vehicles/PWeaponLauncher.h"

class CPGameObject;
class CPShot;

// The owner of every shot of the game: it reads the weapon table, keeps one pool of shots per
// weapon name, launches shots from the pools and steps the flying ones once per frame. The
// application creates it at start-up and adds it at priority 390: after the scripts and the
// computer drivers, before the physics. It runs from start-up on, in menus as in races.
//
// The weapon table "Data\weapons.dat" (text, the shared line reader: comments, trimming, empty
// lines), one weapon a line, fields split at single spaces with double-quote quoting:
//   <weapon name> <shot type> <parameters...>
// Every field after the type is joined, with nothing between, into the parameter text, which
// is split at ";" (quoting on) into the shot's parameters: spaces inside it vanish unless they
// are quoted. The shot types are "simple", "rocket", "s_rocket", "trasser", "plazma",
// "s_plazma", "gauss", "s_explosion", "s_explosion1", "g_explosion", "gib", "gib1", "sparks",
// "blood", "oil", "alien", "mine", "emp", "bonus" and "super"; each class says what its
// parameters mean. A name given on several lines gets a template from each, in file order.
// A line of unknown type, with fewer parameters than its type reads or with values its type
// cannot run with is left out with a diagnostic line: firing its name launches nothing (unless
// another line gives that name a template).
//
// A pool's first element is its first template; after it come the further templates of the
// name, then the spent shots, the most recently spent last. Fire takes the last element of a
// pool that holds more than one, or launches a clone of a lone template; the templates stay.
// A pool therefore grows only to the largest number of that weapon's shots alive at once, and
// a warm pool fires without making anything.
//
// Shots fire further weapons (debris, end and impact weapons, pick-up effects), so the table is
// a graph that may hold cycles. The Fires of one frame form a tree: a Fire made outside the walk,
// or by the step of a shot that was flying when the walk began, is a root; below a Fire stand
// the Fires made within its launch and by the steps, in the same walk, of the shots it launched.
// Two rules keep any table, however cyclic, to a bounded cost per frame:
// - A weapon never fires itself within its own Fire: a Fire of the weapon of one of its
//   ancestors is left out, with one diagnostic line for the weapon. Only a cyclic table has such
//   a Fire (an explosion among its own debris, two explosions naming each other, a pick-up
//   appearing as itself), and it would recurse without end in the launch or never finish the
//   walk. The step of a shot flying since an earlier frame has no ancestor: a pick-up expiring
//   into itself, or a mine ending in an explosion that throws the mine again, brings one new
//   shot per expiry. The new shot takes its first step in the same walk, below its Fire: one
//   of lifetime 0 expires there and its repeat is left out.
// - A budget: a root Fire from outside the walk launches at most SHOT_BUDGET shots, its own and
//   every one below it; one walk launches at most SHOT_BUDGET shots in all. Beyond it every Fire
//   is left out, with one diagnostic line for each weapon cut (never twice for a weapon). The
//   game's own table launches at most 4 shots in a launch and 3 in a shot's step; explosions
//   naming each other as debris would launch factorially many in one launch, and shots that
//   come back doubled would double the shots of every frame.
// And one bound over the frames: at most SHOTS_ALIVE_BOUND shots fly at once, of all weapons
// together. A shot that comes back in a later frame may bring shots that never end (a pick-up
// expiring into an explosion that throws it again among pick-ups of a near endless lifetime),
// so a table can add shots in every frame, each walk within its budget. Past the bound every
// Fire is left out, with its own diagnostic line for each weapon cut (never twice for a
// weapon), before a shot leaves its pool: nothing is lost from the pools, and memory and the
// frame's cost level off for any table. The bound is one for all weapons rather than one per
// pool because a table of many weapons would multiply a pool's bound; a table that runs into it
// starves every weapon alike until shots end, which only a broken table does.
// Every acyclic table within the budget and the bound fires as before, its shots in the same
// frame.
//
// A singleton: the constructor stores it for GetInstance and installs it as the vehicles'
// weapon launcher, the destructor undoes both.
class CPWeaponsSystem : public CPTask, public CPWeaponLauncher {
public:
    using Pool = std::vector<CPRef<CPShot>>;
    // The most shots a root Fire from outside the walk, or one walk, may launch (see above).
    static constexpr int SHOT_BUDGET = 256;
    // The most shots alive at once, of all weapons together (see above): some 35 times the
    // sample's peak, 58 with its machine gun held down through a race. At the bound a frame of
    // pick-ups steps in well under a millisecond, and they take some 8 MB.
    static constexpr int SHOTS_ALIVE_BOUND = 2048;

    CPWeaponsSystem();
    // Releases the pools, then the flying shots.
    ~CPWeaponsSystem() override;
    CPWeaponsSystem(const CPWeaponsSystem&) = delete;
    CPWeaponsSystem& operator=(const CPWeaponsSystem&) = delete;

    static CPWeaponsSystem* GetInstance();

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPWeaponsSystem"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    // Reads "Data\weapons.dat" (loose, then packed, not scrambled), then the task's start.
    // False when the table cannot be loaded (no pool is made) or the task runs already
    // (nothing is read again). A table that gives no weapon gets a diagnostic line.
    bool Start() override;
    // Steps every flying shot in launching order, each by the world's time of the frame
    // (CPPhysics::GetWorldFrameTime, also in menus, where no race runs): a shot that is still
    // alive is queued for drawing with its visible children; a finished one goes to the end of
    // its weapon's pool. Shots fired during the walk join the end of the list and are stepped
    // and drawn in the same frame.
    void Update() override;

    // Adds a template for every line of a weapon table held in memory.
    void ReadTable(const void* data, std::size_t size);
    // The template of one line (the parameter text not yet split), or null when the line is
    // left out (see the class comment).
    static CPRef<CPShot> CreateShot(const std::string& weaponName, const std::string& typeName,
                                    const std::string& parameterText);
    // Appends a template to the weapon's pool (creating the pool).
    void AddTemplate(const std::string& weaponName, const CPRef<CPShot>& shot);

    // Launches one shot of the weapon (see CPWeaponLauncher::Fire and the class comment) and
    // appends it to the flying shots. An unknown name gets an empty pool and fires nothing.
    void Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
              CPRef<CPGameObject> owner, void* target) override;
    // Drops every flying shot (a level stops): they go to the collector, not to their pools.
    void ReleaseShots();

    // In launching order.
    const std::vector<CPRef<CPShot>>& GetActiveShots() const { return m_activeShots; }
    // Null for a name that has no pool.
    const Pool* FindPool(const std::string& weaponName) const;
    const std::unordered_map<std::string, Pool>& GetPools() const { return m_pools; }

private:
    static constexpr int NO_FIRING = -1;
    // One Fire in the frame's firing tree: its weapon (the pool's key) and the firing within
    // which it was made (NO_FIRING for a root).
    struct SFiring {
        const std::string* weapon;
        int parent;
    };
    // Beside each flying shot: for a shot fired during the walk, its firing.
    struct SFlight {
        int firing;
    };

    // True when the weapon is the current firing's or one of its ancestors'.
    bool IsFiringItself(const std::string* weapon) const;
    // A root Fire from outside the walk, or a walk, begins: the budget is full again.
    void RefillBudget();

    std::vector<CPRef<CPShot>> m_activeShots;
    std::vector<SFlight> m_flights;
    std::unordered_map<std::string, Pool> m_pools;
    // The firing tree: during a walk of the whole walk, outside one of the Fire under way.
    std::vector<SFiring> m_firings;
    int m_currentFiring = NO_FIRING;
    bool m_isWalking = false;
    CPMissingNames m_missingWeapons{"Weapons", "weapon", "Data\\weapons.dat"};
    std::set<std::string> m_selfFiringReported;
    // Of the root Fire from outside the walk or of the walk under way.
    int m_shotsLeft = SHOT_BUDGET;
    std::set<std::string> m_cutByBudgetReported;
    // The flying shots, also within a walk, whose list then still holds the slots of the shots
    // it has sent back to their pools.
    int m_shotsAlive = 0;
    std::set<std::string> m_cutByBoundReported;
};

extern CPWeaponsSystem* g_weaponsSystem;
