/*
 * Checks the text form of CCamera and of camera lists, and the cameras file built on it. The tests
 * pin the exact layout the stream operators write, and check that reading back restores every
 * field and matrix closely enough to project alike. They also cover what a cut or nonsensical
 * stream leaves behind, and how the file writer and reader handle a missing file, a missing folder
 * and a full disk. Cameras come from Posed, which sets rotations and a translation before
 * UpdateParams, so the derived matrices are filled before anything is written. File tests run in a
 * temporary folder held by the fixture.
 */
#include "CameraFile.h"
#include "FullDisk.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Builds a camera of the given type with focal length f and centre (319.5, 239.5), then sets the
// three rotations and a tx. UpdateParams comes last so the matrices that get written match these
// values. tx carries more digits than the text keeps, so round trips exercise the relative
// tolerance in ExpectSameCamera.
CCamera Posed(const char* type, float f, float rx, float ry, float rz)
{
    CCamera camera;
    camera.Create(type, f, 319.5f, 239.5f, 640);
    camera.SetParam("rx", rx);
    camera.SetParam("ry", ry);
    camera.SetParam("rz", rz);
    camera.SetParam("tx", 0.0123456789f);
    camera.UpdateParams();
    return camera;
}

// Writes a camera with its stream operator into a string so that whole records can be compared
// exactly.
std::string Text(const CCamera& camera)
{
    std::ostringstream out;
    out << camera;
    return out.str();
}

// Layout of a 3x3 identity as the writer prints it: the number of dimensions (2), the dimensions,
// then the elements row by row, each followed by a space.
const std::string kIdentityText = "2\n3 3 \n1 0 0 0 1 0 0 0 1 \n";
// A matrix with no dimensions: count 0, then an empty dimension line and an empty element line.
const std::string kEmptyMatrixText = "0\n\n\n";

TEST(CameraFileTest, CameraRecordLayout)
{
    CCamera camera;
    // K here is [100 0 10; 0 100 20; 0 0 1]. Its inverse has 1/100 = 0.01 on the diagonal and
    // -10/100 = -0.1, -20/100 = -0.2 in the last column, which is the Kinv text below.
    camera.Create("rotation", 100, 10, 20, 50);
    const std::string K = "2\n3 3 \n100 0 10 0 100 20 0 0 1 \n";
    const std::string Kinv = "2\n3 3 \n0.01 0 -0.1 0 0.01 -0.2 0 0 1 \n";
    // After the projection name come five counted lists (names, values, steps and two flag lists),
    // then the free count 3, matching the three 1 flags, and a 0 flag. Nine matrices follow.
    EXPECT_EQ(Text(camera),
              "rectilinear\n"
              "9\nf cx cy rx ry rz tx ty tz \n"
              "9\n100 10 20 0 0 0 0 0 0 \n"
              "9\n1 0.5 0.5 0.0314159 0.0314159 0.0314159 0.01 0.01 0.01 \n"
              "9\n0 0 0 1 1 1 0 0 0 \n"
              "9\n0 0 0 1 1 1 0 0 0 \n"
              "3\n0\n" +
                  kIdentityText + "2\n3 1 \n0 0 0 \n" + K + K + kIdentityText + kIdentityText + Kinv + Kinv +
                  kIdentityText);
}

TEST(CameraFileTest, DefaultCameraIsWrittenEmptyAndReadBackEmpty)
{
    // A default camera writes the name none, five empty lists, two zeros and nine empty matrices.
    std::string expected = "none\n0\n\n0\n\n0\n\n0\n\n0\n\n0\n0\n";
    for (int i = 0; i < 9; ++i)
        expected += kEmptyMatrixText;
    EXPECT_EQ(Text(CCamera()), expected);

    // The read starts from a posed camera, so every field has to be overwritten rather than left
    // at its default.
    CCamera camera = Posed("rotation", 700, 0, 0, 0);
    std::istringstream in(expected);
    in >> camera;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(camera.m_projection, "none");
    EXPECT_TRUE(camera.m_paramNames.empty());
    EXPECT_TRUE(camera.m_paramValues.empty());
    EXPECT_TRUE(camera.m_paramFree.empty());
    EXPECT_EQ(camera.m_nFree, 0);
    EXPECT_FALSE(camera.m_planar);
    EXPECT_EQ(camera.m_H.nData(), 0);
    EXPECT_EQ(camera.m_Minv.nData(), 0);
}

// Names, flags and counts must match exactly. Values, steps and matrix elements may differ by a
// relative 5e-6, since the text keeps six significant digits; the added 1e-12 gives elements at or
// near zero a small absolute allowance.
void ExpectSameCamera(const CCamera& read, const CCamera& written)
{
    EXPECT_EQ(read.m_projection, written.m_projection);
    EXPECT_EQ(read.m_paramNames, written.m_paramNames);
    EXPECT_EQ(read.m_paramFree, written.m_paramFree);
    EXPECT_EQ(read.m_paramDefaultFree, written.m_paramDefaultFree);
    EXPECT_EQ(read.m_nFree, written.m_nFree);
    EXPECT_EQ(read.m_planar, written.m_planar);
    // ASSERT ends the check if the sizes differ, so the loop never indexes past the read vector.
    ASSERT_EQ(read.m_paramValues.size(), written.m_paramValues.size());
    for (size_t i = 0; i < written.m_paramValues.size(); ++i) {
        // Six significant digits survive the text.
        EXPECT_NEAR(read.m_paramValues[i], written.m_paramValues[i], 5e-6f * std::fabs(written.m_paramValues[i]));
        EXPECT_NEAR(read.m_paramSteps[i], written.m_paramSteps[i], 5e-6f * std::fabs(written.m_paramSteps[i]));
    }
    const CMatrix<float>* readMatrices[] = {&read.m_R, &read.m_T, &read.m_K, &read.m_H, &read.m_M,
                                            &read.m_Rinv, &read.m_Kinv, &read.m_Hinv, &read.m_Minv};
    const CMatrix<float>* writtenMatrices[] = {&written.m_R, &written.m_T, &written.m_K, &written.m_H, &written.m_M,
                                               &written.m_Rinv, &written.m_Kinv, &written.m_Hinv, &written.m_Minv};
    // Both arrays list the same nine matrices in the same order, so index m pairs them.
    for (int m = 0; m < 9; ++m) {
        ASSERT_EQ(readMatrices[m]->nRows(), writtenMatrices[m]->nRows()) << "matrix " << m;
        ASSERT_EQ(readMatrices[m]->nCols(), writtenMatrices[m]->nCols()) << "matrix " << m;
        for (int i = 0; i < writtenMatrices[m]->nData(); ++i)
            EXPECT_NEAR((*readMatrices[m])[i], (*writtenMatrices[m])[i], 5e-6f * std::fabs((*writtenMatrices[m])[i]) + 1e-12f)
                << "matrix " << m << " element " << i;
    }
}

TEST(CameraFileTest, CameraReadsBackAsWritten)
{
    for (const char* type : {"rotationf", "planarf", "spherical", "cylindrical", "fisheye", "fisheyer"}) {
        SCOPED_TRACE(type);
        const CCamera written = Posed(type, 1931.3707f, 0.0123f, -0.456f, 2.5f);
        // Writing and reading go through one stringstream, so the read sees exactly what was
        // written.
        std::stringstream text;
        text << written;
        CCamera read;
        text >> read;
        EXPECT_FALSE(text.fail());
        ExpectSameCamera(read, written);

        // The read camera projects like the written one, without UpdateParams.
        CMatrix<float> points(2, 1), fromWritten, fromRead;
        points(0, 0) = 100;
        points(1, 0) = 50;
        written.ProjectInv(fromWritten, points);
        read.ProjectInv(fromRead, points);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(fromRead(r, 0), fromWritten(r, 0), 1e-4f * (1 + std::fabs(fromWritten(r, 0))));
    }
}

TEST(CameraFileTest, CameraListRoundTrip)
{
    const std::vector<CCamera> written = {Posed("euclidean", 800, 0, 0, 0.1f), CCamera(),
                                          Posed("spherical", 500, 0.2f, 0.1f, 0)};
    std::stringstream text;
    text << written;
    // A list starts with its count and a newline, and ends with the trailing space and newline of
    // its last matrix line.
    EXPECT_EQ(text.str().substr(0, 2), "3\n");
    EXPECT_EQ(text.str().substr(text.str().size() - 2), " \n");

    std::vector<CCamera> read(5, Posed("rotation", 100, 0, 0, 0));  // the count decides the length
    text >> read;
    EXPECT_FALSE(text.fail());
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectSameCamera(read[i], written[i]);
    }

    std::vector<CCamera> empty(2);
    std::stringstream emptyText;
    emptyText << std::vector<CCamera>();
    // An empty list is only its count 0 and an empty line; reading it back clears a vector that
    // held two cameras.
    EXPECT_EQ(emptyText.str(), "0\n\n");
    emptyText >> empty;
    EXPECT_TRUE(empty.empty());
}

TEST(CameraFileTest, DamagedTextStopsTheReadAndKeepsTheRest)
{
    const CCamera original = Posed("rotation", 700, 0.1f, 0, 0);

    // Cut after the parameter values: the steps fail, everything after them stays.
    CCamera camera = original;
    // The text has a name, two names and two values, then stops, so the read fills those three
    // fields and fails on the missing steps.
    std::istringstream cut("spherical\n2\na b \n2\n5 6 \n");
    testing::internal::CaptureStderr();
    cut >> camera;
    // A failed read prints something on standard error and sets the stream's fail bit.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(camera.m_projection, "spherical");
    EXPECT_EQ(camera.m_paramNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(camera.m_paramValues, (std::vector<float>{5, 6}));
    // Fields after the failure keep the original camera's values, so a cut read leaves new and old
    // fields mixed.
    EXPECT_EQ(camera.m_paramFree, original.m_paramFree);
    EXPECT_EQ(camera.m_paramDefaultFree, original.m_paramDefaultFree);
    EXPECT_EQ(camera.m_nFree, original.m_nFree);
    EXPECT_EQ(camera.m_H[0], original.m_H[0]);

    // Counts that cannot be right give an empty list, however large they claim to be.
    for (const char* text : {"-1\n", "2000000000\nnone\n", "x\n"}) {
        SCOPED_TRACE(text);
        std::vector<CCamera> cameras(1);
        std::istringstream in(text);
        testing::internal::CaptureStderr();
        in >> cameras;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(in.fail());
        EXPECT_TRUE(cameras.empty());
    }
}

class CamerasFileTest : public testing::Test {
protected:
    // Builds paths inside the fixture's temporary folder.
    std::string Path(const std::string& name) const { return m_folder.Path(name); }

    CTempFolder m_folder{"camerasfile"};
};

// Three cameras with a default camera in the middle. Only images 0 and 2 are flagged included;
// index 1 stays 0, as the file tail "1 0 1" below shows.
CameraSet ThreeImageSet()
{
    CameraSet set;
    set.m_cameras = {Posed("euclidean", 800, 0, 0, 0.1f), CCamera(), Posed("euclidean", 800, 0, 0, -0.2f)};
    set.m_included.Create(3);
    set.m_included[0] = 1;
    set.m_included[2] = 1;
    return set;
}

TEST_F(CamerasFileTest, SetWrittenAndReadBack)
{
    const CameraSet written = ThreeImageSet();
    const std::string path = Path(FinalCamerasFileName());
    WriteCamerasFile(path, written);

    std::ifstream raw(path);
    const std::string text((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // The flags go out as a one-dimensional matrix: dimension count 1, length 3, then the values.
    const std::string tail = "\n\n1\n3 \n1 0 1 \n\n";  // list end, separator, flags, end
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    CameraSet read;
    // On success the reader returns true and fills both the camera list and the inclusion flags.
    EXPECT_TRUE(ReadCamerasFile(path, read));
    ASSERT_EQ(read.m_cameras.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectSameCamera(read.m_cameras[i], written.m_cameras[i]);
    }
    ASSERT_EQ(read.m_included.nData(), 3);
    EXPECT_EQ(read.m_included[0], 1);
    EXPECT_EQ(read.m_included[1], 0);
    EXPECT_EQ(read.m_included[2], 1);
}

TEST_F(CamerasFileTest, MissingFileIsReportedAndChangesNothing)
{
    CameraSet set = ThreeImageSet();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadCamerasFile(Path("nothing.txt"), set));
    // The set keeps its three cameras, the first still named rectilinear, and its flags, since
    // nothing was read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CBundleAdjust::ReadFromFile -- file not found\n");
    EXPECT_EQ(set.m_cameras.size(), 3u);
    EXPECT_EQ(set.m_cameras[0].m_projection, "rectilinear");
    EXPECT_EQ(set.m_included.nData(), 3);
}

TEST_F(CamerasFileTest, WriterNeitherCreatesFoldersNorComplains)
{
    // The folder in this path does not exist: the writer neither creates it nor prints anything,
    // and afterwards no file opens at that path.
    const std::string path = Path("missing-folder/cameras.txt");
    testing::internal::CaptureStderr();
    WriteCamerasFile(path, ThreeImageSet());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::ifstream(path).is_open());
}

TEST_F(CamerasFileTest, AWriteCutShortByAFullDiskLeavesNoFileBehind)
{
    // A cut-off file would be taken up again as a run to resume.
    CameraSet set;
    // Three copies of the set make nine cameras, with a default camera every third one.
    for (int copy = 0; copy < 3; ++copy)
        for (const CCamera& camera : ThreeImageSet().m_cameras)
            set.m_cameras.push_back(camera);
    set.m_included.Create(static_cast<int>(set.m_cameras.size()));
    const std::string path = Path(FinalCamerasFileName());
    // The macro is handed the write and the path that must not exist once the write has failed.
    EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK([&] { WriteCamerasFile(path, set); }, path);
}

TEST(CameraFileNameTest, NamesAreNumberedWithZeros)
{
    // The final file sits under cameras. Placed files pad their number to three digits and keep
    // every digit of a wider number such as 1234. Iteration files pad their first number to three
    // digits and their second to two.
    EXPECT_EQ(FinalCamerasFileName(), "cameras\\cameras.txt");
    EXPECT_EQ(PlacedCamerasFileName(2), "cameras\\cameras002.txt");
    EXPECT_EQ(PlacedCamerasFileName(1234), "cameras\\cameras1234.txt");
    EXPECT_EQ(IterationCamerasFileName(12, 3), "iteration\\cameras012_it03.txt");
}

}  // namespace
