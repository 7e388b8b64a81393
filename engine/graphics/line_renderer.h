// A polyline drawn as a flat ribbon that turns to face the camera: paths,
// outlines of plots, guide lines of the tutorial.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

class LineRenderer : public Component {
public:
    std::vector<Vec3> points;  // in world space, or the object's local space
    float width = 0.1f;        // metres
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool loop = false;          // joins the last point back to the first
    bool useWorldSpace = true;  // false: points move with the object

    ~LineRenderer() override;
    static void Describe(Fields<LineRenderer>& f);

    int PositionCount() const { return static_cast<int>(points.size()); }
    // Resizes the point list; new points are at the origin.
    void SetPositionCount(int count);
    // Index in [0, PositionCount()); out of range is a mistake and does nothing.
    void SetPosition(int index, Vec3 point);
    Vec3 GetPosition(int index) const;
    // Replaces every point (reuses the list's memory).
    void SetPositions(const std::vector<Vec3>& newPoints);
    void SetWidth(float metres) { width = metres < 0.0f ? 0.0f : metres; }
    void SetColor(Color c) { color = c; }
    void SetLoop(bool closed) { loop = closed; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, bool>
    friend class LiveList;
    int _registrySlot = -1;
};

}  // namespace engine
