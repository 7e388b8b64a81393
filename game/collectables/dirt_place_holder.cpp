/*
 * Counts deliveries to a dirty patch and fades its dirt once enough have come. Describe reads and
 * checks the scene fields, and Awake lays the dirt texture over the ground material at full
 * strength. Each Place hides the delivered item and adds one to the count; the delivery that
 * reaches the needed number closes the patch and starts the fade. Awake and Place both work on the
 * renderer's shared material, so what one patch writes shows wherever that material is drawn.
 */
#include "game/collectables/dirt_place_holder.h"

#include <system_error>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/collectables/i_collectable.h"
#include "game/foundation/feedback.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(DirtPlaceHolder);

namespace {
constexpr std::string_view kDetailKeyword = engine::Material::kDetailKeyword;
}  // namespace

void DirtPlaceHolder::Describe(engine::Fields<DirtPlaceHolder>& f) {
    DescribePlaceHolder(f, true);
    f.Add("observer", &DirtPlaceHolder::observer).Required().About("the patch's counter display");
    f.Add("placePoint", &DirtPlaceHolder::placePoint)
        .Required()
        .About("the drop-off marker shown while the patch takes resources");
    f.Add("meshRenderer", &DirtPlaceHolder::meshRenderer)
        .Required()
        .About("the renderer of the dirty ground");
    f.AddCustom("dirtTexture2D", "texture path",
                [](DirtPlaceHolder& d, const engine::Json& v, engine::LoadContext& ctx) {
                    if (!v.is_string()) return ctx.Error("expected a texture path (string)");
                    const std::string path = v.get<std::string>();
                    std::string whyNot;
                    const auto file = ctx.GetAssets().Resolve(path, whyNot);
                    if (!file) return ctx.Error(whyNot);
                    std::error_code ec;
                    // The error_code overload reports a file system failure as false instead of
                    // throwing, so it ends in the same load error as a missing file.
                    if (!std::filesystem::is_regular_file(*file, ec))
                        return ctx.Error("texture not found: " + path);
                    // Keeps the path as the scene wrote it, not the resolved one, and only after
                    // every check has passed; a bad value leaves the field untouched.
                    d.dirtTexture2D = path;
                })
        .Writes(&DirtPlaceHolder::dirtTexture2D)
        .Required()
        .About("the dirt picture laid over the ground, a texture inside content/");
    game::AddNonNegative(f, "resourcesNecessaryNumber", &DirtPlaceHolder::resourcesNecessaryNumber);
    f.About("deliveries needed to clean the patch");
    f.Required();  // a patch without a count would be clean at its first delivery
    game::AddNonNegative(f, "dirtMaterialIndex", &DirtPlaceHolder::dirtMaterialIndex);
    f.About(
        "slot, among the renderer's materials, of the material that carries the dirt (0 is the "
        "first)");
    game::AddNonNegative(f, "cleanTime", &DirtPlaceHolder::cleanTime);
    f.About("seconds the dirt takes to fade away once the last delivery is made");
}

engine::Material* DirtPlaceHolder::DirtMaterial() const {
    if (!meshRenderer) return nullptr;
    // The shared material itself, not a copy: every patch on this ground shows the same dirt.
    return meshRenderer->SharedMaterial(dirtMaterialIndex);
}

// The result doubles as the null check for callers, who may use the material only when it is true.
bool DirtPlaceHolder::EnableDetail(engine::Material* material) const {
    if (!material) return false;
    material->EnableKeyword(DetailAlbedoMap);
    material->EnableKeyword(kDetailKeyword);
    return true;
}

void DirtPlaceHolder::Awake() {
    PlaceHolder::Awake();
    engine::Material* material = DirtMaterial();
    if (!EnableDetail(material)) {
        GetRuntime().GetLog().Error(
            "dirt patch '{}' has no material in slot {} of its renderer to draw the dirt in; it "
            "still takes "
            "deliveries",
            Object().Name(), dirtMaterialIndex);
        return;
    }
    material->SetTexture(DetailAlbedoMap, dirtTexture2D);
    // The material is shared and may still hold the 0 that an earlier fade ended on, so the
    // strength is set back to full.
    material->SetFloat(DetailAlbedoMapScale, 1.0f);
}

void DirtPlaceHolder::Place(ICollectable& collectable) {
    collectable.Transform().Object().SetActive(false);
    ++_currentResourcesCount;
    // With 3 needed, the first two deliveries stop here and the third goes on to clean the patch.
    if (_currentResourcesCount < resourcesNecessaryNumber) return;
    // Cleaned once: a later delivery (only code can make one) changes nothing more.
    if (_completed) return;
    _completed = true;

    engine::Tweens& tweens = GetRuntime().GetTweens();
    placePoint->SetActive(false);
    // Closes the patch at the start of the fade rather than its end, so it is already unusable
    // while the dirt is still visible.
    isPlaceHolderUsable = false;
    _particleSystem->Play();
    tweens.Scale(observer->GetTransform(), engine::Vec3(0.0f), cleanTime);
    engine::Material* material = DirtMaterial();
    // Without a material only the fade is skipped; the marker, the particles, the counter and the
    // feedback behave as usual.
    if (EnableDetail(material)) {
        // The renderer keeps the material alive for as long as this scene, and so these tweens,
        // lives.
        tweens.Float(Object(), 1.0f, 0.0f, cleanTime, [material](float strength) {
            material->SetFloat(DetailAlbedoMapScale, strength);
        });
        // Waits out the same cleanTime as the fade, since changing the texture earlier would cut
        // the fade short.
        tweens.DelayedCall(
            Object(), cleanTime, [material] { material->SetTexture(DetailAlbedoMap, ""); }, true);
    }
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::DirtCleaned);
}

}  // namespace Tidyrow::Scripts::Environment
