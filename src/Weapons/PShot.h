#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxTypes.h"
#include "Platform/Math/D3DXTypes.h"

class CNSound;
class CPMaterial;
class CPRenderObject;
struct CPParticleEmission;
struct CPRayQuery;

// The parameters of one weapon-table line, in order (the line's parameter text split at ";").
using CPShotParameters = std::vector<std::string>;
// One cell of an animation atlas: left u, top v, right u, bottom v.
using CPAtlasFrame = std::array<float, 4>;

// The base of every shot, explosion, debris piece, splash and pick-up: a scene node that the
// weapons system (CPWeaponsSystem) queues for drawing while the shot is alive.
//
// A shot class is made from one weapon-table line: the weapons system constructs it under the
// line's weapon name and calls Init with the line's parameters, which makes it the weapon's
// template. Templates are never launched: the system launches clones (Clone) and, once they
// have finished, the same clones again, so each Launch must reset everything the shot's Update
// changes in flight. A shot's Update returns false when it has finished.
//
// A shot flies, lies and lives by the seconds its Update is given, not by the frame's own time:
// the weapons system hands every shot the world's time (CPPhysics::GetWorldFrameTime), as the
// level hands the cars theirs, so that on a slow machine a shot lasts as long a stretch of the
// race as on a fast one. Only the time pick-up's slow motion, which is real time, reads the frame.
//
// Parameters are positional; each class says what its positions mean and how many a line must
// give (its PARAMETER_COUNT). The last parameter is the launch sound, "<wav>,<mode>": "none" is
// silent, mode "2d" plays flat, any other mode (or none) plays at the launch position. The
// template and its clones share one sound, so every launch restarts it. Numbers are read with
// atof and atoi: empty or non-numeric text reads as 0.
//
// A shot reaches the level only through CPRaceState, the weapons through CPWeaponsSystem, and
// the renderer, the particles, the physics and the sounds through their singletons; each is
// optional and a shot without one simply does without.
//
// A shot's model points along its local -Y axis.
class CPShot : public CPGameObject {
public:
    // Loads a model by its description name: the render-object library (layer key 20) by
    // default; null when there is none.
    using ModelLoader = std::function<CPRef<CPGameObject>(const std::string& name)>;
    // Hands a particle request on: the particles manager by default.
    using ParticleEmitter = std::function<void(const CPParticleEmission& request)>;
    // Queues a light for the frame: the renderer's light list by default (which holds 30).
    using LightQueue = std::function<void(const D3DLIGHT9& light)>;

    // The largest count of sprites, particles, streams, atlas cells or trail particles a line
    // may ask for in one go; a line above it is taken for a broken line.
    static constexpr int MAX_PARTS = 10000;

    // Named "CPShot"; -1 as value, no sound, and a fresh mesh (owned by this shot) as its
    // visual and representation.
    explicit CPShot(const std::string& weaponName);
    ~CPShot() override;
    int GetSize() const override { return sizeof(*this); }

    // A new shot of the same class made from this template: the shared sound, a copy of the
    // scene node and the class's parameters. Null for a class that cannot be copied.
    virtual CPRef<CPShot> Clone() = 0;
    // One frame of flight that counts the seconds given (a finite time from 0 up: the world's
    // time of the frame); false once the shot has finished.
    virtual bool Update(float seconds) = 0;
    const std::string& GetWeaponName() const { return m_weaponName; }
    // Sets the template up from its weapon-table parameters. False, with a diagnostic line,
    // for parameters the class cannot run with (the line is then rejected). The base reads the
    // launch sound from the last parameter and is always true.
    virtual bool Init(const CPShotParameters& parameters);
    // Starts one flight. The base stores the value, the position and the direction, turns the
    // shot's model along the direction and restarts the launch sound (placed at the position
    // unless flat); it neither moves the shot nor keeps the target. Of the owner it keeps the
    // shooter, the top of the owner's parent chain (a car for the part that fired), which the
    // shot's rays pass through.
    virtual void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                        CPRef<CPGameObject> owner, void* target);
    // The object whose shot this is (see Launch); empty for an unowned shot.
    const CPRef<CPGameObject>& GetShooter() const { return m_shooter; }
    // A spent shot waits in its pool: it lets go of its shooter, which may leave the race.
    void ForgetShooter() { m_shooter = nullptr; }

    const D3DXVECTOR3& GetLaunchPosition() const { return m_launchPosition; }
    const D3DXVECTOR3& GetDirection() const { return m_direction; }
    float GetValue() const { return m_value; }
    CPRef<CNSound> GetLaunchSound() const;
    const std::string& GetSoundFileName() const { return m_soundFileName; }
    bool IsFlatSound() const { return m_isFlatSound; }
    // The mesh the shot draws with when its representation is a mesh: the one the constructor
    // made, or for a clone the copy of the template's.
    CPRenderObject* GetVisual() const { return m_visual.Get(); }

    // The orientation that turns a model's -Y axis onto the direction: about (n.z, 0, -n.x) by
    // -acos(-n.y), n the normalised direction (a zero axis leaves the model unturned).
    static D3DXQUATERNION OrientationAlong(const D3DXVECTOR3& direction);

    // Null restores the default.
    static void SetModelLoader(ModelLoader loader);
    static void SetParticleEmitter(ParticleEmitter emitter);
    static void SetLightQueue(LightQueue queue);

protected:
    // The base part of every Clone: the template's sound and flat flag, then a copy of its scene
    // node (whose representation becomes the visual when it is a mesh).
    void CopyShotFrom(CPShot& source);
    // Loads the model and makes this shot a copy of it; false (nothing copied) without one.
    bool LoadModel(const std::string& name);
    // The loaded model itself (through the loader hook); null without one.
    static CPRef<CPGameObject> LoadModelObject(const std::string& name);
    void TurnAlong(const D3DXVECTOR3& direction) { SetRotation(OrientationAlong(direction)); }
    void SetValue(float value) { m_value = value; }
    D3DXVECTOR3& LaunchPosition() { return m_launchPosition; }
    D3DXVECTOR3& Direction() { return m_direction; }

    // The parameter at the position as text, float (atof) or integer (atoi); "" or 0 past the
    // end of the list.
    static const std::string& Parameter(const CPShotParameters& parameters, std::size_t index);
    static float FloatParameter(const CPShotParameters& parameters, std::size_t index);
    static int IntParameter(const CPShotParameters& parameters, std::size_t index);
    // A side parameter: true (a player's shot) unless it is exactly "enemy".
    static bool IsPlayerSide(const std::string& side);
    // One diagnostic line about this template's parameters; false, for Init to return.
    bool Reject(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // rand() / 32767: a fresh draw in [0, 1].
    static float Random();
    // A rotation by three angles, each a fresh draw times 2 pi, as yaw, pitch and roll.
    static D3DXMATRIX RandomRotation();
    // The value truncated toward zero; 0 when it is not a number or outside int's range.
    static int TruncateToInt(float value);
    // The cells of an atlas of columns x rows frames, row by row from the top, left to right
    // within a row: cell (r, c) is (c / columns, r / rows, (c + 1) / columns, (r + 1) / rows).
    // Empty unless both counts are above 0.
    static std::vector<CPAtlasFrame> MakeAtlasFrames(int columns, int rows);

    // Fires the named weapon without owner or target through the installed weapon launcher (the
    // weapons system); nothing without one.
    static void FireWeapon(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                           float value);
    static void EmitParticle(const CPParticleEmission& request);
    // The level's ray test of a player's shot (CrossPlayerRay) or an enemy shot
    // (CrossInterfaceRay), through the shooter (a shot starts inside or beside its own car);
    // false without a level.
    bool CastRay(bool isPlayerShot, CPRayQuery& query) const;
    // Where the query's ray ended: origin + direction x distance.
    static D3DXVECTOR3 HitPoint(const CPRayQuery& query);
    // The hit face's normal as the query holds it (not normalised).
    static D3DXVECTOR3 HitNormal(const CPRayQuery& query);
    // The eye of the level's render camera; the origin without a level or camera.
    static D3DXVECTOR3 CameraEye();
    // Applies the impulse at the point to the object's rigid body; false when it has none.
    static bool PushBody(CPGameObject* object, const D3DXVECTOR3& impulse, const D3DXVECTOR3& point);
    // Copies the light into the frame's light list while it holds fewer than 30.
    static void QueueLight(const D3DLIGHT9& light);
    // The material library's material, or null without a library.
    static CPRef<CPMaterial> GetMaterial(int layerKey, const std::string& effect,
                                         const std::vector<std::string>& textures);
    // Sends the command with its parameter text to the scripts of that name.
    static void SendToNamedScript(const char* name, const char* command, const std::string& params);

private:
    D3DXVECTOR3 m_launchPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_direction{0.0f, 0.0f, 0.0f};
    std::string m_weaponName;
    CPRef<CNSound> m_sound;
    std::string m_soundFileName;
    float m_value = -1.0f;
    CPRef<CPGameObject> m_shooter;
    bool m_isFlatSound = false;
    CPRef<CPRenderObject> m_visual;
};
