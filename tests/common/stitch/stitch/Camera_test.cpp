/*
 * Checks CCamera through its public members. Create picks a projection, a planar or rotational
 * motion, default values, steps and free flags from a type name or an image size. SetParam,
 * FixParam and FreeParam edit the parameter list, and UpdateParams rebuilds K, R, T, M, H and
 * their inverses from the values. Update and GetDerivCameras move the free parameters in step
 * units. Several tests capture stderr and compare the exact log text, so a change to a message
 * breaks them.
 */
#include "Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngineError.h"

namespace {

// The nine parameters every Create call lays out, in this order; tests index steps and values by
// position here, so index 0 is f and index 8 is tz.
const char* const kNames[] = {"f", "cx", "cy", "rx", "ry", "rz", "tx", "ty", "tz"};

// Joins the names whose flag is set, separated by spaces, taking the names from the camera so that
// appended parameters count too; when no flag is set it returns an empty string, as the
// rectilinear row of kTypes expects.
std::string FreeNames(const CCamera& camera, const std::vector<bool>& flags)
{
    std::string names;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            names += (names.empty() ? "" : " ") + camera.m_paramNames[i];
    return names;
}

void ExpectMatrixNear(const CMatrix<float>& actual, const std::vector<float>& expected, float tolerance)
{
    // A size mismatch stops the helper before the loop can index past either buffer; elements are
    // compared in flat storage order, which the expected lists give row by row.
    ASSERT_EQ(actual.nData(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual.m_pData[i], expected[i], tolerance) << "element " << i;
}

// Plain triple-loop product that sums into out with +=, so it relies on a new CMatrix starting at
// zero.
CMatrix<float> Product(const CMatrix<float>& a, const CMatrix<float>& b)
{
    CMatrix<float> out(a.nRows(), b.nCols());
    for (int r = 0; r < a.nRows(); ++r)
        for (int c = 0; c < b.nCols(); ++c)
            for (int k = 0; k < a.nCols(); ++k)
                out(r, c) += a(r, k) * b(k, c);
    return out;
}

const std::vector<float> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct TypeCase {
    const char* type;
    const char* projection;
    bool planar;
    const char* freeNames;
    float tz;
};

// Planar types start with tz at 1 and the others at 0, so a planar camera's M is the identity
// before any parameter is set.
const TypeCase kTypes[] = {
    {"rectilinear", "rectilinear", false, "", 0},
    {"rotation", "rectilinear", false, "rx ry rz", 0},
    {"rotationf", "rectilinear", false, "f rx ry rz", 0},
    {"planar", "rectilinear", true, "rx ry rz tx ty tz", 1},
    {"planarf", "rectilinear", true, "f rx ry rz tx ty tz", 1},
    {"similarity", "rectilinear", true, "f rz tx ty", 1},
    {"euclidean", "rectilinear", true, "rz tx ty", 1},
    {"translation", "rectilinear", true, "tx ty", 1},
    {"spherical", "spherical", false, "f rx ry rz", 0},
    {"cylindrical", "cylindrical", false, "f rx ry rz", 0},
    {"fisheye", "fisheye", false, "f rx ry rz", 0},
    {"fisheyer", "fisheyer", false, "f rx ry rz", 0},
};

TEST(CameraTest, TypesChooseProjectionMotionAndFreeParameters)
{
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        CCamera camera;
        camera.Create(c.type, 800, 320, 240, 640);
        EXPECT_EQ(camera.m_projection, c.projection);
        EXPECT_EQ(camera.m_planar, c.planar);
        ASSERT_EQ(camera.m_paramNames, std::vector<std::string>(std::begin(kNames), std::end(kNames)));
        EXPECT_EQ(FreeNames(camera, camera.m_paramFree), c.freeNames);
        EXPECT_EQ(camera.m_paramDefaultFree, camera.m_paramFree);
        const std::string freeNames = c.freeNames;
        // Counts the words in freeNames as spaces plus one, with an empty string giving zero, to
        // match m_nFree.
        const int words = freeNames.empty() ? 0 : 1 + static_cast<int>(std::count(freeNames.begin(), freeNames.end(), ' '));
        EXPECT_EQ(camera.m_nFree, words);
        const std::vector<float> values = {800, 320, 240, 0, 0, 0, 0, 0, c.tz};
        EXPECT_EQ(camera.m_paramValues, values);
        // The size-based steps are hundredths: 8 from f = 800 and 6.4 from the fourth Create
        // argument, 640; the angle and translation steps are the same for every type.
        const std::vector<float> steps = {8, 6.4f, 6.4f, 0.03141593f, 0.03141593f, 0.03141593f, 0.01f, 0.01f, 0.01f};
        EXPECT_EQ(camera.m_paramSteps, steps);
    }
}

TEST(CameraTest, ImageSizeGivesFocalLengthCentreAndSteps)
{
    struct SizeCase {
        int rows, cols;
        float cx, cy;
    };
    // 45 degrees across the larger side, whichever it is.
    for (const SizeCase& c : {SizeCase{1200, 1600, 799.5f, 599.5f}, SizeCase{1600, 1200, 599.5f, 799.5f}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        CZMRArray<int> size(2);
        size[0] = c.rows;
        size[1] = c.cols;
        CCamera camera;
        camera.Create("rotation", size);
        EXPECT_NEAR(camera.GetParam("f"), 1931.37f, 0.01f);
        EXPECT_EQ(camera.GetParam("cx"), c.cx);
        EXPECT_EQ(camera.GetParam("cy"), c.cy);
        // The same hundredths rule gives 1931.37 / 100 = 19.3137 for f and 1600 / 100 = 16 for
        // both centre steps, whichever side is larger.
        const std::vector<float> steps = {19.3137f, 16, 16, 0.03141593f, 0.03141593f, 0.03141593f, 0.01f, 0.01f, 0.01f};
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR(camera.m_paramSteps[i], steps[i], 1e-4f) << kNames[i];
        EXPECT_EQ(FreeNames(camera, camera.m_paramFree), "rx ry rz");
        EXPECT_EQ(camera.m_nFree, 3);
    }
}

TEST(CameraTest, UnknownTypeLeavesRectilinearCameraWithNothingFree)
{
    CCamera camera;
    testing::internal::CaptureStderr();
    // An unknown type logs an error and frees nothing, but K is still built from the given f, cx
    // and cy.
    camera.Create("abc", 500, 10, 20, 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CCamera::Create() - error type abc unknown\n");
    EXPECT_EQ(camera.m_projection, "rectilinear");
    EXPECT_FALSE(camera.m_planar);
    EXPECT_EQ(camera.m_nFree, 0);
    ExpectMatrixNear(camera.m_K, {500, 0, 10, 0, 500, 20, 0, 0, 1}, 0);
}

TEST(CameraTest, MatricesFollowTheParameters)
{
    CCamera planar;
    planar.Create("planar", 500, 10, 20, 100);
    // With the defaults (no rotation, tz = 1), M is the identity, so H equals K and Kinv holds
    // -cx/f and -cy/f in its last column.
    ExpectMatrixNear(planar.m_M, kIdentity, 0);
    ExpectMatrixNear(planar.m_H, {500, 0, 10, 0, 500, 20, 0, 0, 1}, 0);
    ExpectMatrixNear(planar.m_Kinv, {1.0f / 500, 0, -10.0f / 500, 0, 1.0f / 500, -20.0f / 500, 0, 0, 1}, 1e-7f);

    // A tilted, shifted document plane: M holds two rotation columns and T.
    planar.SetParam("rx", 0.2f);
    planar.SetParam("rz", -0.4f);
    planar.SetParam("tx", 0.3f);
    planar.SetParam("tz", 2.0f);
    // SetParam alone leaves the matrices untouched; this call rebuilds them from the new values.
    planar.UpdateParams();
    ExpectMatrixNear(planar.m_T, {0.3f, 0, 2}, 0);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(planar.m_M(r, 0), planar.m_R(r, 0));
        EXPECT_EQ(planar.m_M(r, 1), planar.m_R(r, 1));
        EXPECT_EQ(planar.m_M(r, 2), planar.m_T(r, 0));
    }
    ExpectMatrixNear(Product(planar.m_Minv, planar.m_M), kIdentity, 1e-5f);
    ExpectMatrixNear(Product(planar.m_Hinv, planar.m_H), kIdentity, 1e-5f);
    ExpectMatrixNear(Product(planar.m_R, planar.m_Rinv), kIdentity, 1e-6f);

    // Rotational: a quarter turn about the optical axis.
    CCamera rotation;
    rotation.Create("rotation", 500, 10, 20, 100);
    rotation.SetParam("rz", 1.5707963f);
    rotation.UpdateParams();
    ExpectMatrixNear(rotation.m_R, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-6f);
    ExpectMatrixNear(rotation.m_M, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-6f);
    ExpectMatrixNear(rotation.m_Minv, {0, 1, 0, -1, 0, 0, 0, 0, 1}, 1e-6f);
    // rz = pi/2 gives R = [[0,-1,0],[1,0,0],[0,0,1]], and M equals R when there is no translation;
    // H = K R, so its first row is 500·(0,-1,0) + 10·(0,0,1) = (0,-500,10).
    ExpectMatrixNear(rotation.m_H, {0, -500, 10, 500, 0, 20, 0, 0, 1}, 1e-4f);
    ExpectMatrixNear(Product(rotation.m_Hinv, rotation.m_H), kIdentity, 1e-5f);
}

TEST(CameraTest, UpdateMovesTheFreeParametersInStepUnits)
{
    CCamera rotation;
    rotation.Create("rotation", 1000, 500, 400, 1000);
    CMatrix<float> delta(3, 1);
    delta(0, 0) = 1;
    // One unit of delta moves the first free parameter, rx, by one rx step, while the fixed f
    // stays at 1000.
    rotation.Update(delta);
    EXPECT_FLOAT_EQ(rotation.GetParam("rx"), 0.03141593f);
    EXPECT_EQ(rotation.GetParam("ry"), 0.0f);
    EXPECT_EQ(rotation.GetParam("f"), 1000.0f);
    // A turn about x puts sin(rx) at R(2,1), so this shows that Update also rebuilds the matrices.
    EXPECT_NEAR(rotation.m_R(2, 1), std::sin(0.03141593f), 1e-7f);  // matrices follow

    // Values go to the free parameters in list order, skipping the fixed ones.
    CCamera planarf;
    planarf.Create("planarf", 1000, 500, 400, 1000);
    CMatrix<float> steps(7, 1);
    for (int i = 0; i < 7; ++i)
        steps(i, 0) = static_cast<float>(i + 1);
    planarf.Update(steps);
    // The f step is 1000 / 100 = 10, so value 1 adds 10; cx and cy are fixed and get no value; tz
    // starts at 1 and gains 7 steps of 0.01.
    const std::vector<float> expected = {1000 + 1 * 10.0f, 500, 400, 2 * 0.03141593f, 3 * 0.03141593f,
                                         4 * 0.03141593f, 5 * 0.01f, 6 * 0.01f, 1 + 7 * 0.01f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(planarf.m_paramValues[i], expected[i]) << kNames[i];

    CMatrix<float> tooShort(2, 1);
    EXPECT_THROW(planarf.Update(tooShort), CEngineError);
}

TEST(CameraTest, DerivativeCamerasMoveOneFreeParameterEach)
{
    CCamera camera;
    camera.Create("similarity", 800, 320, 240, 640);
    camera.SetParam("tx", 0.5f);
    camera.UpdateParams();

    // The list starts with seven entries, and GetDerivCameras must resize it to the four free
    // parameters.
    std::vector<CCamera> moved(7);  // stale entries must go
    CZMRArray<float> delta;
    camera.GetDerivCameras(moved, delta);
    ASSERT_EQ(moved.size(), 4u);
    ASSERT_EQ(delta.nData(), 4);

    // Positions in kNames of the similarity type's free parameters, in the order the derivative
    // cameras come out.
    const int freeIndex[4] = {0, 5, 6, 7};  // f, rz, tx, ty
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kNames[freeIndex[k]]);
        EXPECT_NEAR(delta[k], 0.01f, 1e-6f);
        for (int i = 0; i < 9; ++i) {
            const float change = moved[k].m_paramValues[i] - camera.m_paramValues[i];
            // Each copy changes only its own parameter, by 0.01 of that parameter's step, e.g.
            // 0.01 · 8 = 0.08 for f = 800.
            const float expected = i == freeIndex[k] ? 0.01f * camera.m_paramSteps[i] : 0.0f;
            // The tolerance grows with the value, so f near 800 and tx at 0.5 are judged at a
            // similar relative float precision.
            EXPECT_NEAR(change, expected, 1e-6f * (1 + std::fabs(camera.m_paramValues[i]))) << kNames[i];
        }
        // Each copy is updated: its homography differs from the original's.
        float difference = 0;
        for (int e = 0; e < 9; ++e)
            difference += std::fabs(moved[k].m_H.m_pData[e] - camera.m_H.m_pData[e]);
        EXPECT_GT(difference, 0.0f);
    }
}

TEST(CameraTest, FreeFlagsChangeAndComeBack)
{
    CCamera camera;
    camera.Create("rotation", 800, 320, 240, 640);
    // FixParam and FreeParam change only m_paramFree and m_nFree; m_paramDefaultFree keeps the
    // flags from Create until SetDefaultFreeParams copies it back.
    camera.FixParam("rx");
    EXPECT_EQ(FreeNames(camera, camera.m_paramFree), "ry rz");
    EXPECT_EQ(camera.m_nFree, 2);
    camera.FreeParam("f");
    EXPECT_EQ(FreeNames(camera, camera.m_paramFree), "f ry rz");
    EXPECT_EQ(camera.m_nFree, 3);
    EXPECT_EQ(FreeNames(camera, camera.m_paramDefaultFree), "rx ry rz");
    camera.SetDefaultFreeParams();
    EXPECT_EQ(FreeNames(camera, camera.m_paramFree), "rx ry rz");
    camera.FixAllParams();
    EXPECT_EQ(camera.m_nFree, 0);

    testing::internal::CaptureStderr();
    // Unknown names only log a message and leave every flag and the count unchanged.
    camera.FixParam("k1");
    camera.FreeParam("k1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FixParam() -- parameter k1 not present!\nFreeParam() -- parameter k1 not present!\n");
    EXPECT_EQ(camera.m_nFree, 0);
}

TEST(CameraTest, SetParamReplacesOrAppends)
{
    CCamera camera;
    camera.Create("rectilinear", 800, 320, 240, 640);

    testing::internal::CaptureStderr();
    // The two-argument form only replaces an existing parameter: an unknown name logs a message
    // and the list stays at nine entries.
    camera.SetParam("k1", 2.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SetParam() -- parameter k1 not present!\n");
    EXPECT_EQ(camera.m_paramNames.size(), 9u);

    // When a step and a free flag are given, an unknown name is appended at the end with both its
    // free and default-free flags set.
    camera.SetParam("k1", 2.0f, 0.1f, true);
    ASSERT_EQ(camera.m_paramNames.size(), 10u);
    EXPECT_EQ(camera.m_paramNames[9], "k1");
    EXPECT_EQ(camera.GetParam("k1"), 2.0f);
    EXPECT_EQ(camera.m_paramSteps[9], 0.1f);
    EXPECT_TRUE(camera.m_paramFree[9]);
    EXPECT_TRUE(camera.m_paramDefaultFree[9]);

    // Replacing also resets the default free flag; the matrices wait for UpdateParams.
    camera.SetParam("f", 400.0f, 4.0f, true);
    EXPECT_EQ(camera.m_paramNames.size(), 10u);
    EXPECT_TRUE(camera.m_paramDefaultFree[0]);
    EXPECT_EQ(camera.m_K(0, 0), 800.0f);
    camera.UpdateParams();
    EXPECT_EQ(camera.m_K(0, 0), 400.0f);
    // f and k1 are now the only free flags, because the rectilinear type frees nothing.
    EXPECT_EQ(camera.m_nFree, 2);
}

TEST(CameraTest, MissingParameterIsAnEngineError)
{
    CCamera camera;
    camera.Create("rotation");
    testing::internal::CaptureStderr();
    EXPECT_THROW(camera.GetParam("k1"), CEngineError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CParameter::Getf() -- parameter k1 not found\n");

    // A default camera has no parameters at all.
    CCamera empty;
    EXPECT_EQ(empty.m_projection, "none");
    EXPECT_EQ(empty.m_nFree, 0);
    testing::internal::CaptureStderr();
    // A default-built camera has projection none and no parameters, so UpdateParams fails at its
    // first lookup, which is f.
    EXPECT_THROW(empty.UpdateParams(), CEngineError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CParameter::Getf() -- parameter f not found\n");
}

TEST(CameraTest, ScaleImageScalesTheIntrinsicsOnly)
{
    CCamera camera;
    camera.Create("euclidean", 800, 320, 240, 640);
    camera.SetParam("rz", 0.25f);
    const std::vector<float> steps = camera.m_paramSteps;
    // Scaling by 0.5 halves f, cx and cy and refreshes K, while rz and all the steps keep their
    // values.
    camera.ScaleImage(0.5f);
    EXPECT_EQ(camera.GetParam("f"), 400.0f);
    EXPECT_EQ(camera.GetParam("cx"), 160.0f);
    EXPECT_EQ(camera.GetParam("cy"), 120.0f);
    EXPECT_EQ(camera.GetParam("rz"), 0.25f);
    EXPECT_EQ(camera.m_paramSteps, steps);
    EXPECT_EQ(camera.m_K(0, 2), 160.0f);
}

TEST(CameraTest, DumpParamsWritesNameValueStepAndFlagTogether)
{
    CCamera camera;
    camera.Create("translation", 100, 10, 20, 50);
    testing::internal::CaptureStderr();
    camera.DumpParams();
    // Each line joins name, value, step and free flag with no separator: f, 100, 1, 0 gives
    // f10010, and tx, 0, 0.01, 1 gives tx00.011.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "f10010\ncx100.50\ncy200.50\nrx00.03141590\nry00.03141590\nrz00.03141590\n"
              "tx00.011\nty00.011\ntz10.010\n");
}

}  // namespace
