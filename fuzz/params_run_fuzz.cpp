// A whole stitch of two small scans beside a params.txt of any text: every setting the
// engine reads is checked where it is read, so a run either stitches or ends with the
// engine's error; it never crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EngineError.h"
#include "FuzzInputFile.h"
#include "MorvStitch.h"
#include "ScanSet.h"

namespace {

// Settings within their range that only make the picture, and so the run, large, and
// results folders elsewhere than beside the program, where diagnostics would land.
bool Skipped(const std::string& path)
{
    CParameter params;
    try {
        params.ReadParamFile(path.c_str());
    } catch (const CEngineError&) {
        return true;
    }
    for (const std::string& name : params.m_names)
        if (name.find("resultsDir") != std::string::npos || name.find("resultsLoc") != std::string::npos ||
            name.find("sizeSelector") != std::string::npos)
            return true;
    return params.Exists("render_scale") && !(params.Getf("render_scale") <= 2.0f);
}

struct Scans {
    Scans()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "params_run_fuzz_XXXXXX").string();
        folder = mkdtemp(pattern.data());
        scangen::ScanSetOptions options;
        options.pieces = 2;
        options.pieceRows = 150;
        options.pieceCols = 200;
        set = scangen::MakeScanSet(folder, options);
    }
    std::string folder;
    scangen::ScanSet set;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scans scans;
    static CFuzzInputFile file(".txt");
    const std::string& path = file.Hold(data, size);
    if (Skipped(path))
        return 0;
    const std::string appFolder = scans.folder + "/app/";
    std::filesystem::create_directories(appFolder);
    std::filesystem::copy_file(path, appFolder + "params.txt", std::filesystem::copy_options::overwrite_existing);

    MorvStitch driver;
    driver.SetAppDirectory(appFolder + "program");
    for (const std::string& scan : scans.set.PiecePaths())
        driver.AddImage(scan);
    std::string error, warning;
    try {
        driver.ManageStitching(error, warning);
    } catch (const CEngineError&) {
    }
    if (!driver.GetOutputImage().empty())
        std::filesystem::remove(driver.GetOutputImage());
    return 0;
}
