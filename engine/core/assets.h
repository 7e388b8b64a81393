// Shared assets loaded by path inside content/: templates, materials,
// animation controllers, pictures. Each asset type A provides
//   static std::shared_ptr<A> LoadAsset(const std::filesystem::path& file,
//                                       const std::string& contentPath,
//                                       Assets& assets, Problems& problems);
// which returns null (with problems) when the file is bad. Loaded assets are
// cached per path and type; the cache is safe to use from any thread (the
// loading worker and its helpers read files side by side).
#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/problem.h"

namespace engine {

class Assets {
public:
    // `shared` folders are searched after contentDir, in order, for a path the
    // content folder does not have: a designer's own folder uses the shipped
    // templates and controllers without copying them.
    explicit Assets(std::filesystem::path contentDir,
                    std::vector<std::filesystem::path> shared = {});

    // The content folder itself (the build list and scene files live here).
    const std::filesystem::path& ContentDir() const { return _contentDir; }
    // Every folder a path is looked up in, the content folder first.
    const std::vector<std::filesystem::path>& SearchPath() const { return _searchPath; }

    // The file for a path inside the content folders: the first folder that has
    // it, or the content folder's own when none does (the loader then says it is
    // missing). Nullopt and a reason when the path is empty, absolute, or leaves
    // its folder (through ".." or a symbolic link).
    std::optional<std::filesystem::path> Resolve(std::string_view contentPath,
                                                 std::string& whyNot) const;

    // The cached or freshly loaded asset; null with problems added when it
    // cannot be had. A failed load is not cached, so a fixed file loads next time.
    // An asset another thread is loading is waited for and shared rather than
    // read twice, except by a thread in the middle of loading an asset itself
    // (a template's own templates): that one reads it too, so threads never wait
    // on each other in a circle.
    template <class A>
    std::shared_ptr<const A> Get(std::string_view contentPath, Problems& problems) {
        const Key key{std::type_index(typeid(A)), std::string(contentPath)};
        {
            std::unique_lock lock(_mutex);
            for (;;) {
                auto it = _cache.find(key);
                if (it != _cache.end()) return std::static_pointer_cast<const A>(it->second);
                if (!_loading.count(key) || LoadsHeldByThisThread() > 0) break;
                _loaded.wait(lock);
            }
            ++_loading[key];
        }
        std::shared_ptr<const A> asset;
        {
            const LoadHeld held;
            std::string whyNot;
            if (auto file = Resolve(contentPath, whyNot)) {
                asset = A::LoadAsset(*file, std::string(contentPath), *this, problems);
            } else {
                problems.push_back({std::string(contentPath), "", whyNot});
            }
        }
        {
            std::lock_guard lock(_mutex);
            if (auto it = _loading.find(key); --it->second == 0) _loading.erase(it);
            // The first copy stored stays the one everybody shares.
            if (asset)
                asset =
                    std::static_pointer_cast<const A>(_cache.try_emplace(key, asset).first->second);
        }
        _loaded.notify_all();
        return asset;
    }

    // The asset if it is already loaded; null otherwise (never reads a file).
    template <class A>
    std::shared_ptr<const A> Find(std::string_view contentPath) {
        std::lock_guard lock(_mutex);
        auto it = _cache.find({std::type_index(typeid(A)), std::string(contentPath)});
        return it == _cache.end() ? nullptr : std::static_pointer_cast<const A>(it->second);
    }

    // Adds an asset made in code under a path (tests, generated content).
    template <class A>
    void Put(std::string_view contentPath, std::shared_ptr<A> asset) {
        std::lock_guard lock(_mutex);
        _cache[{std::type_index(typeid(A)), std::string(contentPath)}] = std::move(asset);
    }

    void Clear() {
        std::lock_guard lock(_mutex);
        _cache.clear();
    }

private:
    using Key = std::pair<std::type_index, std::string>;
    // Counts the loads the calling thread is inside (Get within a LoadAsset).
    struct LoadHeld {
        LoadHeld();
        ~LoadHeld();
    };
    static int LoadsHeldByThisThread();

    std::filesystem::path _contentDir;
    std::vector<std::filesystem::path> _searchPath;
    // Each search folder with its links resolved, worked out once.
    std::vector<std::filesystem::path> _realSearchPath;
    std::mutex _mutex;
    std::map<Key, std::shared_ptr<const void>> _cache;
    std::map<Key, int> _loading;  // loads under way, by the number of threads reading each
    std::condition_variable _loaded;
};

}  // namespace engine
