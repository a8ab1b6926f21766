// pair_truth SET [PARAMS]: runs the matching stage on a set's scans (scan_*.jpg with
// truth.json, scan pixel (x, y) -> source) with the shipped settings (or PARAMS) and
// prints, for every pair that kept matches, how far the model of its kept matches
// lies from the true one over their true overlap, and whether the two truly overlap.
// The engine's own log (with each pair's RANSAC and pixel lines) goes to standard error.

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "MultiImageMatch.h"
#include "OverlapAgreement.h"
#include "PanoramaStatus.h"
#include "StatusDlg.h"

namespace {

struct Affine {
    double a, b, c, d, e, f;  // (x, y) -> (a x + b y + c, d x + e y + f)
    void Apply(double x, double y, double& X, double& Y) const
    {
        X = a * x + b * y + c;
        Y = d * x + e * y + f;
    }
    Affine Inverse() const
    {
        const double det = a * e - b * d;
        Affine r{e / det, -b / det, 0, -d / det, a / det, 0};
        r.c = -(r.a * c + r.b * f);
        r.f = -(r.d * c + r.e * f);
        return r;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: pair_truth SET [PARAMS]\n";
        return 64;
    }
    namespace fs = std::filesystem;
    const fs::path set = argv[1];
    const std::string paramsFile = argc > 2 ? argv[2] : MORVEL_SOURCE_DIR "/morvstitch/params.txt";
    Json::Value truth;
    std::ifstream(set / "truth.json") >> truth;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(set)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("scan_", 0) == 0 && entry.path().extension() == ".jpg")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<Affine> maps;
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const Json::Value& m = truth["maps"][name];
        maps.push_back({m[0][0].asDouble(), m[0][1].asDouble(), m[0][2].asDouble(), m[1][0].asDouble(),
                        m[1][1].asDouble(), m[1][2].asDouble()});
        paths.push_back((set / name).string());
    }

    CParameter params;
    params.ReadParamFile(paramsFile.c_str());
    params.Set("maxMemory", 650000000);
    params.Set("resultsDir", "/tmp/pair_truth_results/");
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    CMultiImageMatch matcher;
    matcher.Create(paths, params, status);

    const int n = static_cast<int>(paths.size());
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const int count = matcher.m_counts(k, l);
            if (count == 0)
                continue;
            const CMatrix<int>& matches = matcher.m_matches[k][l];
            CMatrix<float> p1(2, count), p2(2, count);
            CZMRArray<int> all(count);
            for (int i = 0; i < count; ++i) {
                p1(0, i) = matcher.m_interestPoints[k](0, matches(0, i));
                p1(1, i) = matcher.m_interestPoints[k](1, matches(0, i));
                p2(0, i) = matcher.m_interestPoints[l](0, matches(1, i));
                p2(1, i) = matcher.m_interestPoints[l](1, matches(1, i));
                all[i] = i;
            }
            CMatrix<float> model;
            FitPairModel(model, p1, p2, all, false);
            // Over a grid of scan k: where the model puts each point against where it truly lies in l.
            const CZMRArray<int> sizeK = matcher.m_images[k].OriginalSize();
            const CZMRArray<int> sizeL = matcher.m_images[l].OriginalSize();
            const Affine toL = maps[l].Inverse();
            double worst = 0, worstAnywhere = 0;
            int inside = 0;
            for (int gi = 0; gi <= 16; ++gi)
                for (int gj = 0; gj <= 16; ++gj) {
                    const double r = (sizeK[0] - 1) * gi / 16.0, c = (sizeK[1] - 1) * gj / 16.0;
                    double X, Y, x, y;
                    maps[k].Apply(c, r, X, Y);
                    toL.Apply(X, Y, x, y);
                    const double mr = model(0, 0) * r + model(0, 1) * c + model(0, 2);
                    const double mc = model(1, 0) * r + model(1, 1) * c + model(1, 2);
                    const double e = std::hypot(mr - y, mc - x);
                    worstAnywhere = std::max(worstAnywhere, e);
                    if (y >= 0 && x >= 0 && y <= sizeL[0] - 1 && x <= sizeL[1] - 1) {
                        ++inside;
                        worst = std::max(worst, e);
                    }
                }
            std::printf("%s %d>%d kept %4d  %s  model off %8.2f px over the true overlap (%3d of 289 points)  "
                        "model %g %g %g %g %g %g\n",
                        set.filename().c_str(), k, l, count, inside > 0 ? "neighbour" : "STRANGER ",
                        inside > 0 ? worst : worstAnywhere, inside, model(0, 0), model(0, 1), model(0, 2),
                        model(1, 0), model(1, 1), model(1, 2));
        }
    return 0;
}
