#include "Scene.h"

namespace scangen {

void DrawScene(ZMR::CImage<float>& picture, SceneKind kind, int rows, int cols, std::uint32_t seed)
{
    if (kind == SceneKind::Page)
        DrawPage(picture, rows, cols, seed);
    else
        DrawLandscape(picture, rows, cols, seed);
}

const char* SceneName(SceneKind kind) { return kind == SceneKind::Page ? "page" : "landscape"; }

bool SceneFromName(const std::string& name, SceneKind& kind)
{
    if (name == "landscape")
        kind = SceneKind::Landscape;
    else if (name == "page")
        kind = SceneKind::Page;
    else
        return false;
    return true;
}

}  // namespace scangen
