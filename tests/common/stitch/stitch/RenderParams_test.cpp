/*
 * Checks CRender's parameter handling through the text that m_params.Dump() writes to stderr. A
 * default renderer dumps every key in a fixed order and starts with no results folder, writeToFile
 * false and no used images. Create replaces the values of known keys in place and appends new keys
 * after the defaults. It throws CEngineError, after logging a "-- parameter " line, when only one
 * of resultsDir and writeToFile is given. The last test shows that the numbering of temporary
 * image files restarts with each new CRender.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "EngineError.h"
#include "ImageFile.h"
#include "Render.h"
#include "TempFolder.h"

namespace {

// Each line is a key followed directly by its value with no separator, in the order Dump prints
// them.
const char kDefaultDump[] =
    "geomrectilinear\n"
    "width1024\n"
    "height1024\n"
    "scale1.000000\n"
    "sizeSelectorscale\n"
    "crop0\n"
    "samplingbilinear\n"
    "blendinglinear\n"
    "minimiseMemory1\n"
    "nBlendingBands2\n"
    "blendSigma3.000000\n"
    "blockSize2048\n"
    "gravityAxisY\n"
    "renderCamauto\n"
    "centreImageauto\n"
    "renderCamIsFixed0\n"
    "renderEachIteration0\n"
    "renderEachImage0\n"
    "cameraBegin0\n"
    "cameraEnd0\n";

std::string DumpOf(const CRender& render)
{
    testing::internal::CaptureStderr();
    render.m_params.Dump();
    return testing::internal::GetCapturedStderr();
}

TEST(RenderParams, DefaultsInOrder)
{
    const CRender render;
    EXPECT_EQ(DumpOf(render), kDefaultDump);
    EXPECT_FALSE(render.m_writeToFile);
    EXPECT_EQ(render.m_resultsDir, "");
    EXPECT_EQ(render.m_usedImages.m_nData, 0);
}

TEST(RenderParams, CreateReplacesKnownKeysAndAppendsNewOnes)
{
    CParameter given;
    given.Set("blending", "multiband");
    given.Set("resultsDir", "out/results\\");
    given.Set("writeToFile", true);
    CRender render;
    render.Create(given);

    std::string expected = kDefaultDump;
    // 14 is the length of "blendinglinear", so only that line is swapped and its position is kept.
    expected.replace(expected.find("blendinglinear"), 14, "blendingmultiband");
    expected += "resultsDirout/results\\\nwriteToFile1\n";
    EXPECT_EQ(DumpOf(render), expected);
    EXPECT_TRUE(render.m_writeToFile);
    EXPECT_EQ(render.m_resultsDir, "out/results\\");
}

TEST(RenderParams, CreateWithoutTheCallersKeysIsAnEngineError)
{
    CParameter onlyFolder;
    onlyFolder.Set("resultsDir", "r\\");
    CParameter onlyFlag;
    onlyFlag.Set("writeToFile", false);
    // Each set holds just one of the two keys, and either gap must throw.
    for (const CParameter* given : {&onlyFolder, &onlyFlag}) {
        CRender render;
        testing::internal::CaptureStderr();
        EXPECT_THROW(render.Create(*given), CEngineError);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("-- parameter "), std::string::npos) << log;
    }
}

// Creates an in-memory image file under the prefix and returns only the generated part of its
// name, such as "imfilen1".
std::string ParkedName(const std::string& prefix)
{
    ZMR::CImage<float> pixels(2, 2, 1);
    CImageFile<float> entry;
    entry.Create(pixels, prefix);
    return entry.OriginalFilename().substr(prefix.size());
}

TEST(RenderParams, EveryRendererNumbersTemporaryFilesFromOne)
{
    const CTempFolder folder("render_params");
    const std::string prefix = folder.Path("test_");
    CRender first;
    EXPECT_EQ(ParkedName(prefix), "imfilen1");
    EXPECT_EQ(ParkedName(prefix), "imfilen2");
    // Constructing the second renderer resets the counter, so the next name is numbered 1 again.
    CRender second;
    EXPECT_EQ(ParkedName(prefix), "imfilen1");
    // No file is left on disk under the first name once ParkedName returns.
    EXPECT_FALSE(std::filesystem::exists(prefix + "imfilen1"));
}

}  // namespace
