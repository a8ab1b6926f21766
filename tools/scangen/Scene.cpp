/*
 * Looks scenes up in one table that pairs each kind with its user-facing name and its drawing
 * function. Drawing, naming and parsing a scene all go through the same entry.
 */
#include "Scene.h"

namespace scangen {

namespace {

struct SceneEntry {
    SceneKind kind;
    const char* name;
    void (*draw)(ZMR::CImage<float>&, int, int, std::uint32_t);
};

const SceneEntry kScenes[] = {
    {SceneKind::Landscape, "landscape", DrawLandscape}, {SceneKind::Page, "page", DrawPage},
    {SceneKind::Snowfield, "snow", DrawSnowfield},      {SceneKind::StarField, "stars", DrawStarField},
    {SceneKind::Pattern, "pattern", DrawPattern},      {SceneKind::LowPoly, "lowpoly", DrawLowPoly},
    {SceneKind::SoftHills, "hills", DrawSoftHills},     {SceneKind::PageBlankBelow, "sparsepage", DrawPageBlankBelow},
    {SceneKind::Panels, "panels", DrawPanels},          {SceneKind::SoftGradients, "gradients", DrawSoftGradients},
};

const SceneEntry& EntryOf(SceneKind kind)
{
    for (const SceneEntry& entry : kScenes)
        if (entry.kind == kind)
            return entry;
    // A kind missing from the table falls back to the first entry, the landscape.
    return kScenes[0];
}

}  // namespace

void DrawScene(ZMR::CImage<float>& picture, SceneKind kind, int rows, int cols, std::uint32_t seed)
{
    EntryOf(kind).draw(picture, rows, cols, seed);
}

const char* SceneName(SceneKind kind) { return EntryOf(kind).name; }

bool SceneFromName(const std::string& name, SceneKind& kind)
{
    // Names are the table's, not the enum's: "snow" gives Snowfield and "sparsepage" gives
    // PageBlankBelow. kind is left untouched when nothing matches.
    for (const SceneEntry& entry : kScenes)
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    return false;
}

}  // namespace scangen
