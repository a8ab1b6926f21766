// layout_judge SET CAMERAS OUT [PARAMS]: matches a set's scans (scan_*.jpg) with the
// shipped settings (or PARAMS), takes the layout of CAMERAS (a cameras file another
// build or run left), judges it as a stitch would after its bundle adjustment, and
// writes the judged cameras to OUT. For weighing the judgement on layouts that earlier
// builds drew wrong: bench/camera_placement.py reads both files against truth.json.
// The engine's log, with the judgement's lines, goes to standard error.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CameraFile.h"
#include "LayoutJudge.h"
#include "MultiImageMatch.h"
#include "PanoramaStatus.h"
#include "StatusDlg.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: layout_judge SET CAMERAS OUT [PARAMS]\n";
        return 64;
    }
    namespace fs = std::filesystem;
    const fs::path set = argv[1];
    const std::string paramsFile = argc > 4 ? argv[4] : MORVEL_SOURCE_DIR "/morvstitch/params.txt";
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(set)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("scan_", 0) == 0 && entry.path().extension() == ".jpg")
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());

    CParameter params;
    params.ReadParamFile(paramsFile.c_str());
    params.Set("maxMemory", 650000000);
    params.Set("resultsDir", "/tmp/layout_judge_results/");
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    CMultiImageMatch matcher;
    matcher.Create(paths, params, status);

    CameraSet layout;
    if (!ReadCamerasFile(argv[2], layout) || layout.m_cameras.size() != paths.size()) {
        std::cerr << argv[2] << ": no cameras of these " << paths.size() << " scans\n";
        return 1;
    }
    const LayoutJudgement judgement =
        JudgeLayout(layout, LayoutEvidenceOf(matcher));
    WriteCamerasFile(argv[3], layout);
    std::cout << (judgement.judged ? "judged" : "not judged") << ", " << judgement.kept << " scans kept\n";
    return 0;
}
