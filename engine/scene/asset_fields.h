// Field types that name files under content/: pictures and textures by
// their path (checked to be a file of a fitting kind when the scene is
// read), and data assets: JSON files of a declared record type, loaded once
// per path and shared by every field that names them.
//
//     engine::PicturePath icon;                 // "icon": "ui/coin.png"
//     engine::DataRef<IconTable> icons;         // "icons": "data/icons.json"
//
// Sounds are engine::SoundRef (engine/audio/sound.h): loaded with the scene.
//
// A data file says its type first: {"type": "IconTable", "icons": [...]}; the
// rest are the record's fields. It cannot name scene objects.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/assets.h"
#include "engine/core/fields.h"

namespace engine {

// [SECTION] Paths of files

namespace detail {
// Checks a content path names a regular file with one of `extensions`
// (lower case, with the dot); the reason when it does not, "" when it does.
std::string CheckContentFile(Assets& assets, const std::string& path, std::string_view what,
                             std::span<const std::string_view> extensions);
}  // namespace detail

// A path under content/ of a file of one kind; empty when the field is unset or null.
template <class Kind>
struct ContentFile {
    std::string path;
    bool empty() const { return path.empty(); }
    explicit operator bool() const { return !path.empty(); }
    bool operator==(const ContentFile&) const = default;
};

struct PictureKind {
    static constexpr std::string_view kWhat = "picture";
    static constexpr std::array<std::string_view, 1> kExtensions{".png"};
};
struct TextureKind {
    static constexpr std::string_view kWhat = "texture";
    static constexpr std::array<std::string_view, 3> kExtensions{".png", ".jpg", ".jpeg"};
};

using PicturePath = ContentFile<PictureKind>;
using TexturePath = ContentFile<TextureKind>;

template <class Kind>
struct FieldTraits<ContentFile<Kind>> {
    static std::string TypeName() {
        std::string exts;
        for (std::string_view e : Kind::kExtensions)
            exts += (exts.empty() ? "" : ", ") + std::string(e);
        return std::string(Kind::kWhat) + " path inside content/ (" + exts + ")";
    }
    static void Read(ContentFile<Kind>& out, const Json& v, LoadContext& ctx) {
        if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
            out.path.clear();
            return;
        }
        if (!v.is_string()) return ctx.Error("expected " + TypeName() + " (string)");
        std::string path = v.get<std::string>();
        if (std::string why =
                detail::CheckContentFile(ctx.GetAssets(), path, Kind::kWhat, Kind::kExtensions);
            !why.empty())
            return ctx.Error(why);
        out.path = std::move(path);
    }
    static Json Write(const ContentFile<Kind>& v) {
        return v.empty() ? Json(nullptr) : Json(v.path);
    }
};

// [SECTION] Data assets

namespace detail {
// Reads a data file of record type `typeName` into `fill` (which reads one
// field of the record); problems in the file, with pointers, into `problems`.
bool ReadDataFile(const std::filesystem::path& file, const std::string& contentPath,
                  const std::string& typeName, Assets& assets, Problems& problems,
                  const std::function<void(const Json& document, LoadContext& ctx)>& fill);
}  // namespace detail

// A loaded data file: a record of type R, shared by every field that names it.
template <DescribedRecord R>
struct DataAsset {
    std::string path;
    R value;

    static std::shared_ptr<DataAsset> LoadAsset(const std::filesystem::path& file,
                                                const std::string& contentPath, Assets& assets,
                                                Problems& problems) {
        auto asset = std::make_shared<DataAsset>();
        asset->path = contentPath;
        const bool ok = detail::ReadDataFile(file, contentPath, RecordName<R>(), assets, problems,
                                             [&](const Json& doc, LoadContext& ctx) {
                                                 FieldTraits<R>::Read(asset->value, doc, ctx);
                                             });
        return ok ? asset : nullptr;
    }
};

// A field naming a data file of type R by its path; empty when unset or null.
template <DescribedRecord R>
struct DataRef {
    std::string path;
    std::shared_ptr<const DataAsset<R>> asset;

    const R* Get() const { return asset ? &asset->value : nullptr; }
    const R& operator*() const { return asset->value; }
    const R* operator->() const { return &asset->value; }
    explicit operator bool() const { return asset != nullptr; }
};

template <DescribedRecord R>
struct FieldTraits<DataRef<R>> {
    static std::string TypeName() { return RecordName<R>() + " data file path"; }
    static void Read(DataRef<R>& out, const Json& v, LoadContext& ctx) {
        RecordRegistry::Note<R>();
        if (v.is_null()) {
            out = {};
            return;
        }
        if (!v.is_string())
            return ctx.Error("expected the content path of " + TypeName() + " (string)");
        Problems problems;
        auto asset = ctx.GetAssets().Get<DataAsset<R>>(v.get<std::string>(), problems);
        for (const Problem& p : problems) ctx.Error("data file " + p.ToString());
        if (!asset) return;
        out.path = v.get<std::string>();
        out.asset = std::move(asset);
    }
    static Json Write(const DataRef<R>& v) { return v ? Json(v.path) : Json(nullptr); }
};

namespace detail {
template <DescribedRecord R>
struct RecordsOf<DataRef<R>> {
    static void Note() { RecordRegistry::Note<R>(); }
};
}  // namespace detail

}  // namespace engine
