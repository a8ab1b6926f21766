// Cameras files: read in place of bundle adjustment and for the debug renders. A
// set that the fit check accepts must be safe to project with.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "BundleCamerasFit.h"
#include "CameraFile.h"
#include "EngineError.h"
#include "FuzzInputFile.h"
#include "Matrix.h"

namespace {

void ProjectWith(const CCamera& camera)
{
    CMatrix<float> rays(3, 2);
    const float values[] = {0.1f, -0.2f, 0.3f, 0.4f, 1.0f, 2.0f};
    for (int i = 0; i < 6; ++i)
        rays[i] = values[i];
    CMatrix<float> points, back;
    try {
        camera.Project(points, rays);
        camera.ProjectInv(back, points);
    } catch (const CEngineError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CameraSet set;
    in >> set;
    const int n = static_cast<int>(set.m_cameras.size());
    CZMRArray<int> group(n);
    group = 1;
    if (in.fail() || n == 0 || !CamerasFitRun(set.m_cameras, set.m_included, group, false))
        return 0;
    for (int i = 0; i < n; ++i)
        if (set.m_included[i])
            ProjectWith(set.m_cameras[i]);

    std::stringstream file;
    file << set;
    CameraSet again;
    file >> again;
    FUZZ_CHECK(!file.fail() && again.m_cameras.size() == set.m_cameras.size());
    return 0;
}
