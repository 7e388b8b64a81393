#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/graphics/particle_burst.h"
#include "game/collectables/collectable_types.h"

namespace Tidyrow::Scripts::Collectables {
class ICollectable;
}  // namespace Tidyrow::Scripts::Collectables

namespace Tidyrow::Scripts::Observer {
class CollectablesObserver;
}  // namespace Tidyrow::Scripts::Observer

namespace Tidyrow::Scripts::Environment {

using Collectables::CollectableTypes;
using Collectables::ICollectable;

// A delivery point on the plot: the trash bin, a spot for a prop or a
// decoration, a pile that needs several props. While the hero stands in its
// trigger volume, carried items are handed over one at a time.
class PlaceHolder : public engine::Behaviour {
public:
    // Designer-set, like every scene value; the properties below are how the game reads them.
    engine::ParticleBurst* _particleSystem = nullptr;
    bool isMultiple = false;
    CollectableTypes type = CollectableTypes::Any;
    engine::Vec3 rotation{0.0f};      // Euler degrees a delivered prop turns to
    engine::Vec3 position{0.0f};      // local position a delivered prop moves to
    engine::Vec3 scale{1.0f};         // local scale a delivered prop takes
    int index = 0;                    // decoration spots: the one decoration that fits
    bool isPlaceHolderUsable = true;  // still takes items of its kind

    CollectableTypes Type() const { return type; }
    engine::Vec3 Rotation() const { return rotation; }
    Observer::CollectablesObserver* CollectablesObserver1() const { return _collectablesObserver; }
    bool IsMultiple() const { return isMultiple; }
    int Index1() const { return index; }
    engine::Vec3 Position() const { return position; }
    engine::Vec3 Scale() const { return scale; }

    // Called once by the zone's observer before its first frame.
    void Initialize(Observer::CollectablesObserver* collectablesObserver);
    // Called by the item at the end of its hand-over.
    virtual void Place(ICollectable& collectable) = 0;

    // Counts one delivered item of `type` with the zone's observer. A
    // placeholder outside every zone is a scene fault: it logs that once and
    // counts nothing, and play goes on.
    void AddCollectableToObserver(CollectableTypes itemType);

protected:
    engine::ParticleBurst* ParticleSystem1() const { return _particleSystem; }

    // The fields every placeholder shares; the particle effect is required
    // where the form plays it without asking.
    template <class T>
    static void DescribePlaceHolder(engine::Fields<T>& f, bool particlesRequired) {
        using engine::Vec3;
        f.template Add<engine::ParticleBurst*>("_particleSystem", &PlaceHolder::_particleSystem)
            .About("the burst played when the placeholder takes an item or is completed");
        if (particlesRequired) f.Required();
        f.template Add<bool>("isMultiple", &PlaceHolder::isMultiple)
            .About(
                "the placeholder needs several deliveries (piles and dirt patches); its zone "
                "counts the deliveries, not the placeholder")
            // "type" names the component in a scene file, so the accepted kind is written "kind".
            .template Add<CollectableTypes>("kind", &PlaceHolder::type)
            .About(
                "the kind of item accepted; Any is the trash bin, which takes whatever is on "
                "top of the stack")
            .template Add<Vec3>("rotation", &PlaceHolder::rotation)
            .About("local rotation in degrees a delivered prop or decoration turns to")
            .template Add<Vec3>("position", &PlaceHolder::position)
            .About(
                "local position, in metres from the placeholder, a delivered prop or decoration "
                "moves to")
            .template Add<Vec3>("scale", &PlaceHolder::scale)
            .About(
                "local scale a delivered prop or decoration takes; 0,0,0 keeps the prop's "
                "carried scale")
            .template Add<int>("index", &PlaceHolder::index)
            .About("decoration spots: the index of the one decoration that fits here; 0 elsewhere")
            .template Add<bool>("isPlaceHolderUsable", &PlaceHolder::isPlaceHolderUsable)
            .About(
                "the placeholder still takes items of its kind; off, only the bin (Any) still "
                "takes any");
        f.NeedsSibling(
            "a placeholder needs a trigger volume on its object (a collider with \"isTrigger\": "
            "true), "
            "or the hero can hand it nothing",
            &IsTriggerVolumeEntry);
    }

    // A collider entry of a scene file that makes a switched-on trigger volume.
    static bool IsTriggerVolumeEntry(const engine::Component& sibling, const engine::Json& entry);

    // Says in the log when the hero could never reach this placeholder, and
    // makes room under it for the props it will take.
    void Awake() override;
    // How many delivered props end up under this node: one for a spot, the
    // count for a pile or a patch.
    virtual int DeliveriesTaken() const { return 1; }

public:
    // Room under it for what it takes; made at creation, or before it (the
    // later stages' scenery, prepared while its scene loads).
    void MakeRoomForDeliveries();

private:
    Observer::CollectablesObserver* _collectablesObserver = nullptr;
    bool _noObserverLogged = false;
};

// True when the object has a trigger volume switched on (what the hero's
// detection needs to find a placeholder).
bool HasTriggerVolume(const engine::SceneObject& object);

}  // namespace Tidyrow::Scripts::Environment
